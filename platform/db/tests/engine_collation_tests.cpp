// Text order: names with accents and in any letter case sort as they always
// have, whichever way the comparison is done.
#include "engine_test_support.h"

#include "platform/db/dialect.h"
#include "platform/db/engine_internal.h"

#include <QStringList>

#include <cstdio>
#include <random>

using enginetest::EngineTest;

namespace {

// Accented, mixed-case and plain names, in the order the school's lists show
// them.
const char* const SortedNames[] = {
    "123 Dance",
    "_Studio",
    "aero",
    "Álvarez",
    "ann",
    "Anna",
    "Änne",
    "Ånsgar",
    "Ávila",
    "avila-Ruiz",
    "Bronte",
    "Brontë",
    "Čapek",
    "Celik",
    "Çelik",
    "Chloé",
    "CHLOE-Ann",
    "de la Cruz",
    "De Souza",
    "Dorde",
    "Dvořák",
    "DVORAK-Lee",
    "eloise",
    "Éloïse",
    "Émile",
    "Ëmilie",
    "Ilse",
    "Ipek",
    "İpek",
    "Jöns",
    "José",
    "Jose\u0301 Luis", // the accent as a combining mark
    "JOSEPH",
    "Lukas",
    "Mueller",
    "Müller",
    "MULLER-Jones",
    "Ñandú",
    "Núñez",
    "Nunez Garcia",
    "O'Brien",
    "o'neill",
    "Oberg-Lund",
    "Oeste",
    "Ólafsdóttir",
    "Renee",
    "Renée 😀",
    "Sahin",
    "Şahin",
    "Smith",
    "Smíth",
    "smithers",
    "SMYTHE",
    "Sören",
    "Soren-Bo",
    "Strasse",
    "STRASSER",
    "Straße",
    "Søren",
    "van der Berg",
    "Van Dijk",
    "zoe",
    "Zoë",
    "Zoey",
    "Zoltán",
    "Ærø",
    "Øberg",
    "Đorđe",
    "Łukasz",
    "Œuvrard",
    "Έλενα",
    "Ελένη",
    "Иван",
    "иванова",
    "김민준",
    "李娜",
};

class EngineCollation : public EngineTest {};

TEST_F(EngineCollation, NamesSortInTheSchoolsOrder) {
    db->execute(QStringLiteral("CREATE TABLE Names (id COUNTER, name TEXT(60))"), 128);
    QStringList expected;
    for (const char* n : SortedNames) {
        expected << QString::fromUtf8(n);
    }
    // Inserted in a scrambled order.
    QStringList scrambled = expected;
    std::mt19937 random(7);
    std::shuffle(scrambled.begin(), scrambled.end(), random);
    auto q = db->createQueryDef(
        {}, QStringLiteral("PARAMETERS p TEXT; INSERT INTO Names (name) VALUES (p)"));
    for (const QString& n : scrambled) {
        q.setParameter(QStringLiteral("p"), db::Value(n));
        q.execute(128);
    }
    QStringList sorted;
    auto rs = db->openRecordset(QStringLiteral("SELECT name FROM Names ORDER BY name"),
                                db::RecordsetType::Snapshot);
    for (; !rs->eof(); rs->moveNext()) {
        sorted << rs->field(0).toString();
    }
    EXPECT_EQ(sorted, expected);
}

// The comparison that sorts gives, for any two texts, the order defined on
// whole-string keys: texts built at random from plain and accented letters
// in both cases, combining marks, letters that fold or decompose into
// several, characters beyond the common alphabets, and bytes that are not
// UTF-8.
TEST(TextOrder, EveryComparisonAgreesWithTheWholeStringKeys) {
    const char* const pieces[] = {
        "a",
        "A",
        "e",
        "E",
        "z",
        "Z",
        "o",
        "O",
        "s",
        "S",
        " ",
        "-",
        "'",
        "_",
        "0",
        "9",
        "é",
        "É",
        "è",
        "ë",
        "Ë",
        "ö",
        "Ö",
        "ø",
        "Ø",
        "å",
        "æ",
        "Æ",
        "œ",
        "ñ",
        "Ñ",
        "ç",
        "ł",
        "Ł",
        "đ",
        "ı",
        "İ",
        "ß",
        "ẞ",
        "ﬁ",
        "σ",
        "ς",
        "Σ",
        "έ",
        "Ω",
        "Ω",
        "K",
        "и",
        "Й",
        "й",
        "\xCC\x81",
        "\xCC\x88",
        "\xCC\xA7",
        "\xE0\xBD\xB3",
        "김",
        "李",
        "😀",
        "\xFF",
        "\xC3",
        "\xE2\x82",
        "\xC0\xAF",
        "\xED\xA0\x80",
        "\xEF\xBB\xBF",
        "\x7F",
    };
    std::mt19937 random(20240611);
    std::uniform_int_distribution<int> length(0, 7);
    std::uniform_int_distribution<int> pick(0, int(std::size(pieces)) - 1);
    std::uniform_int_distribution<int> coin(0, 3);
    auto text = [&] {
        std::string s;
        for (int n = length(random); n > 0; --n) {
            s += pieces[pick(random)];
        }
        return s;
    };
    for (int i = 0; i < 200000; ++i) {
        const std::string a = text();
        // Often the same text in part, so that comparisons go deep.
        std::string b = coin(random) == 0 ? text() : a.substr(0, a.size() / 2) + text();
        const int fast = db::dialect::compareText(a.data(), int(a.size()), b.data(), int(b.size()));
        const int keys =
            db::dialect::compareTextByKeys(a.data(), int(a.size()), b.data(), int(b.size()));
        ASSERT_EQ(fast, keys) << '"' << a << "\" against \"" << b << '"';
        ASSERT_EQ(-fast,
                  db::dialect::compareText(b.data(), int(b.size()), a.data(), int(a.size())));
    }
}

} // namespace
