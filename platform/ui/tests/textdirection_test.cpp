#include "platform/ui/localeformats.h"
#include "platform/ui/testing/textorder.h"
#include "platform/ui/testing/uitest.h"
#include "platform/ui/textdirection.h"

#include <QDate>
#include <QFont>
#include <QFontMetrics>

#include <algorithm>

namespace {

using TextDirectionTest = ui::testing::UiTest;

// A date, a time or an amount beside words reads as its box writes it and
// stands whole on one line at every width a wrapping caption may have, down
// to its own: a month of two words (ar_JO), a name after a slash (ar_EG), a
// Hebrew month between full stops, a Persian month, an amount grouped by a
// space, a time.
TEST_F(TextDirectionTest, AValueBesideWordsIsSeenWholeOnOneLine) {
    const QDate day(2024, 11, 16);
    struct Case {
        const char* locale;
        QString value;
    };
    const std::vector<Case> cases = {
        {"ar_JO", {}},
        {"ar_EG", {}},
        {"he_IL", {}},
        {"fa_IR", {}},
        {"pl_PL", QStringLiteral("1 234,50 z\u0142")},
        {"en_GB", QStringLiteral("16:30")},
    };
    const QFont font;
    const QFontMetrics metrics(font);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale);
        useLocale(QLocale(QString::fromLatin1(c.locale)));
        const QString value =
            c.value.isEmpty() ? ui::formatDate(day, QStringLiteral("dd/mmm/yyyy")) : c.value;
        const QString line = QStringLiteral("Pupils without times on ") + ui::valuePart(value) +
                             QStringLiteral(" and after");
        const QString alone = ui::testing::seenInOrder(value, Qt::LayoutDirectionAuto);
        EXPECT_EQ(ui::testing::partsSeenApart(line, {value}), QString());
        for (int width = metrics.horizontalAdvance(line) + 2;
             width > metrics.horizontalAdvance(value) + 2; width -= 2) {
            const QStringList lines = ui::testing::linesSeen(line, font, width, Qt::LeftToRight);
            EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                                    [&](const QString& l) { return l.contains(alone); }))
                << value.toStdString() << " at " << width
                << " pixels: " << lines.join(QStringLiteral(" | ")).toStdString();
        }
    }
}

// A line naming what an action left undone keeps each name in its own
// direction and its place after the words: an Arabic name does not take the
// comma and the next name into its run.
TEST_F(TextDirectionTest, ALineOfNamesKeepsEachNameInItsPlace) {
    const QStringList names = {QStringLiteral("\u0644\u064a\u0644\u0649 \u062d\u0633\u0646"),
                               QStringLiteral("Dan Dyer Jones"),
                               QStringLiteral("\u05e9\u05e8\u05d4")};
    const QString line =
        ui::linePartsAfter(QStringLiteral("The following could NOT be added"), names);
    EXPECT_EQ(ui::testing::partsSeenApart(
                  line, QStringList{QStringLiteral("The following could NOT be added")} + names),
              QString());
    EXPECT_EQ(ui::withoutIsolates(line), QStringLiteral("The following could NOT be added, ") +
                                             names.join(QStringLiteral(", ")));
    EXPECT_EQ(ui::linePartsAfter(QStringLiteral("None"), {}), QStringLiteral("None"));
}

} // namespace
