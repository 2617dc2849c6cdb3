// The pages a report keeps in its page file while it counts them, read back
// as they were laid out: every letter of a name past Latin-1 whole, on every
// page, as the pages laid out without the file show it.
#include "platform/db/engine.h"
#include "platform/db/transaction.h"
#include "platform/report/model.h"
#include "platform/report/pagination.h"
#include "platform/report/report.h"
#include "platform/report/testing/Print_Faults.h"
#include "platform/report/tests/report_fixture.h"

#include <QJsonArray>

namespace {

class PageFile : public ReportFixture {
protected:
    void SetUp() override {
        createDatabase(QStringLiteral("names.mdb"));
        database->execute(QStringLiteral("CREATE TABLE Names (Name_id LONG, Name_Text TEXT(100))"));
        report::testing::setDefaultPrinter(report::PrinterSettings{
            QStringLiteral("Office"), report::paper::A4, report::orientation::Portrait});
        // Names in the letters of Polish, Czech, Hungarian, Turkish and
        // Romanian (Latin Extended-A and -B), with a plain one among them.
        const char* first[] = {"Łukasz", "Řehoř", "Őrs", "Ağan", "Ștefan", "Anna"};
        const char* last[] = {"Dvořák", "Łęcki", "Győrfi", "Doğan", "Iașcu"};
        db::Transaction trans(workspace);
        for (int i = 0; i < 150; ++i) {
            const QString name =
                QStringLiteral("%1 %2 %3")
                    .arg(QString::fromUtf8(first[i % 6]), QString::fromUtf8(last[i % 5]))
                    .arg(i);
            database->execute(
                QStringLiteral("INSERT INTO Names VALUES (%1, '%2')").arg(i).arg(name));
            stored << name;
        }
        trans.commit();
    }
    void TearDown() override { report::testing::resetDefaultPrinter(); }

    // A list of the names, one a line, "Page n of m" at each page's foot.
    std::unique_ptr<report::Report> openList() {
        const auto area = [](int kind, int height, const QJsonArray& objects) {
            return QJsonObject{
                {"kind", kind},
                {"sections", QJsonArray{QJsonObject{{"height", height}, {"objects", objects}}}}};
        };
        const auto field = [](const char* formula) {
            return QJsonObject{{"kind", 1}, {"x", 0},   {"y", 0},
                               {"w", 6000}, {"h", 260}, {"field", formula}};
        };
        return openReport(
            QJsonObject{{"format", "brevalto-report"},
                        {"version", 1},
                        {"title", "Names"},
                        {"tables", QJsonArray{QJsonObject{{"alias", "Names"}, {"name", "Names"}}}},
                        {"sort", QJsonArray{QJsonObject{{"field", "{Names.Name_id}"}}}},
                        {"areas", QJsonArray{area(1, 0, {}), area(2, 0, {}),
                                             area(4, 280, {field("{Names.Name_Text}")}),
                                             area(7, 300, {field("PageNofM")}), area(8, 0, {})}}});
    }

    // What is wrong with pages of the list: each page's names must be the
    // stored ones that follow the last page's, and its foot "Page n of m".
    QStringList faults(const std::vector<report::Page>& pages) const {
        QStringList out;
        qsizetype next = 0;
        for (size_t p = 0; p < pages.size(); ++p) {
            QStringList names;
            QString foot;
            for (const report::PlacedItem& it : pages[p].items) {
                if (it.areaKind == report::area::Details)
                    names << it.text;
                else if (it.areaKind == report::area::PageFooter)
                    foot = it.text;
            }
            if (names != stored.mid(next, names.size()))
                out << QStringLiteral("page %1 shows %2").arg(p + 1).arg(names.join(u'|'));
            next += names.size();
            const QString expected = QStringLiteral("Page %1 of %2").arg(p + 1).arg(pages.size());
            if (foot != expected)
                out << QStringLiteral("page %1 says \"%2\"").arg(p + 1).arg(foot);
        }
        if (next != stored.size())
            out << QStringLiteral("%1 names of %2 printed").arg(next).arg(stored.size());
        return out;
    }

    QStringList stored;
};

TEST_F(PageFile, EveryPageOfAPagedListShowsTheNamesAsStoredWithAndWithoutThePageFile) {
    // Through the page file: the count is not known when the pages are
    // asked for, so they are laid out once, kept, counted and read back.
    auto kept = openList();
    std::vector<report::Page> throughFile;
    report::eachPage(*kept, [&](const report::Page& p) { throughFile.push_back(p); });
    ASSERT_GE(throughFile.size(), 3u);
    EXPECT_TRUE(faults(throughFile).isEmpty()) << faults(throughFile).join(u'\n').toStdString();

    // Without it: the pages counted first, then laid out as they are handed
    // over.
    auto direct = openList();
    ASSERT_EQ(direct->pageCount(), int(throughFile.size()));
    std::vector<report::Page> laidOut;
    report::eachPage(*direct, [&](const report::Page& p) { laidOut.push_back(p); });
    EXPECT_TRUE(faults(laidOut).isEmpty()) << faults(laidOut).join(u'\n').toStdString();

    // And those pages written to a page file and read back are as they were.
    report::layout::PageSpool spool;
    ASSERT_TRUE(spool.open());
    for (size_t p = 0; p < laidOut.size(); ++p)
        ASSERT_TRUE(spool.write(laidOut[p], report::layout::PageNumber{int(p) + 1, 0}));
    std::vector<report::Page> readBack;
    spool.replay(
        [&](report::Page& p, const report::layout::PageNumber&) { readBack.push_back(p); });
    ASSERT_EQ(readBack.size(), laidOut.size());
    for (size_t p = 0; p < laidOut.size(); ++p) {
        ASSERT_EQ(readBack[p].items.size(), laidOut[p].items.size());
        for (size_t i = 0; i < laidOut[p].items.size(); ++i)
            EXPECT_EQ(readBack[p].items[i].text.toStdString(),
                      laidOut[p].items[i].text.toStdString());
    }
}

} // namespace
