// Text order: names with accents and in any letter case sort as they always
// have, whichever way the comparison is done.
#include "engine_test_support.h"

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

} // namespace
