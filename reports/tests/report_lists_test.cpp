// The report catalogue: the standard list read on its own, and with a
// personalised list merged over it.
#include "platform/ui/testing/textfiles.h"
#include "platform/ui/testing/uitest.h"
#include "reports/Report_Lists.h"
#include "services/Globals.h"

#include <QDir>
#include <QFile>

namespace {

class ReportLists : public ui::testing::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        Glob_App_Title = QStringLiteral("Brevalto 1.0");
        Glob_Log_File = tempPath(QStringLiteral("brevalto.log"));
        QDir().mkpath(tempPath(QStringLiteral("formats")));
        QDir().mkpath(tempPath(QStringLiteral("mine")));
        Glob_Settings.Repfmt_Dir = tempPath(QStringLiteral("formats"));
        Glob_Settings.RepLst_File = Standard_List_Path();
    }
    void TearDown() override {
        Glob_Settings = Startup_Settings();
        Glob_Log_File.clear();
        UiTest::TearDown();
    }
    void write(const QString& path, const QByteArray& text) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    QString personal() const { return tempPath(QStringLiteral("mine/my.lst")); }
    // The lists as the settings name them, read afresh, one line per entry;
    // refused: the reading is to be refused in a box, answered OK.
    QStringList loadLists(bool refused);
};

// One line per entry: number, type, file and title.
QStringList describe(const Report_Catalogue& c) {
    QStringList out;
    for (const Report_List_Entry& e : c)
        out << QStringLiteral("%1|%2|%3|%4").arg(e.Number).arg(e.Line_Type, e.Report_File, e.Title);
    return out;
}

QStringList ReportLists::loadLists(bool refused) {
    boxes.clear();
    if (refused)
        boxes.queueAnswer(ui::AnswerOk);
    Report_Catalogue catalogue;
    QString personalDir, status;
    Load_Report_Lists(catalogue, personalDir, status);
    return describe(catalogue);
}

const QByteArray Standard =
    "\"*\",0,\"\",\"Invoices\",\"\",\"\",1,1,1,1,1,1,0,\"\",\"\",\"\"\n"
    "\"\",12,\"inv.rpt\",\"Term invoices\",\"{Invoices.Invoice_Term_id} > 0\","
    "\"\",3,1,1,6,1,1,3,\"Title\",\"Term\",\"?InTerms\"\n"
    "\"'\",0,\"\",\"a comment, skipped\",\"\",\"\",0,0,0,0,0,0,0,\"\",\"\",\"\"\n"
    "\"\",1,\"reg.rpt\",\"Course register\",\"\",\"\",2,3,1,1,1,1,0,\"\",\"\",\"\"\n";

const QString ChooseMyself = QStringLiteral("1|||Choose myself");

TEST_F(ReportLists, CatalogueFromStandardAndPersonalisedLists) {
    struct Case {
        const char* name;
        QByteArray standard;
        const char* personal; // nullptr: no personalised list
        QStringList entries;  // after "Choose myself" (number|type|file|title)
        QStringList messages; // %S: the standard path, %P: the personalised one
    } cases[] = {
        {"standard only",
         Standard,
         nullptr,
         {"0|*||Invoices", "12||inv.rpt|Term invoices", "1||reg.rpt|Course register"},
         {}},
        {"no line break after the last entry",
         Standard.chopped(1),
         nullptr,
         {"0|*||Invoices", "12||inv.rpt|Term invoices", "1||reg.rpt|Course register"},
         {}},
        // Some editors end a file with Ctrl-Z, the end-of-file mark of older
        // systems: the list ends there.
        {"an end-of-file mark after the last line end",
         Standard + "\x1A",
         nullptr,
         {"0|*||Invoices", "12||inv.rpt|Term invoices", "1||reg.rpt|Course register"},
         {}},
        {"an end-of-file mark straight after the last entry",
         Standard.chopped(1) + "\x1A",
         nullptr,
         {"0|*||Invoices", "12||inv.rpt|Term invoices", "1||reg.rpt|Course register"},
         {}},
        {"end-of-file marks as padding, a line end after them",
         Standard + "\x1A\x1A\x1A\r\n",
         "\"+\",40,\"?own.rpt\",\"Own report\",\"\",\"\",1,1,1,1,1,1,0,\"\",\"\",\"\"\r\n\x1A",
         {"0|*||Invoices", "12||inv.rpt|Term invoices", "1||reg.rpt|Course register",
          "40||?own.rpt|Own report"},
         {}},
        {"a blank line at the end starts an entry that cannot end",
         Standard + "\n",
         nullptr,
         {},
         {"Invalid line in file%S about line 5"}},
        {"a code out of range",
         "\"\",5,\"a.rpt\",\"A\",\"\",\"\",300,1,1,1,1,1,0,\"\",\"\",\"\"\n",
         nullptr,
         {},
         {"Invalid line in file%S about line 1"}},
        {"a short line takes the next line's first item, then runs out",
         "\"\",5,\"a.rpt\",\"A\",\"\",\"\",1,1,1,1,1,1,0,\"\",\"\"\n"
         "\"\",6,\"b.rpt\",\"B\",\"\",\"\",1,1,1,1,1,1,0,\"\",\"\",\"\"\n",
         nullptr,
         {},
         {"Invalid line in file%S about line 2"}},
        {"added report and heading",
         Standard,
         "\"+\",40,\"?own.rpt\",\"Own report\",\"\",\"\",1,1,1,1,1,1,0,\"\",\"\",\"\"\n"
         "\"*\",0,\"\",\"Own heading\",\"\",\"\",1,1,1,1,1,1,0,\"\",\"\",\"\"\n",
         {"0|*||Invoices", "12||inv.rpt|Term invoices", "1||reg.rpt|Course register",
          "40||?own.rpt|Own report", "0|*||Own heading"},
         {}},
        {"hiding number 1 keeps Choose myself",
         Standard,
         "\"-\",1,\"\",\"\",\"\",\"\",0,0,0,0,0,0,0,\"\",\"\",\"\"\n",
         {"0|*||Invoices", "12||inv.rpt|Term invoices", "1|'||"},
         {}},
        {"changing only the title",
         Standard,
         "\"=\",12,\"\",\"Invoices of a term\",\"\",\"\",0,0,0,0,0,0,0,\"\",\"\",\"\"\n",
         {"0|*||Invoices", "12||inv.rpt|Invoices of a term", "1||reg.rpt|Course register"},
         {}},
        {"renaming a report file, exact letter case only",
         Standard + "\"\",13,\"INV.rpt\",\"Other\",\"\",\"\",1,1,1,1,1,1,0,\"\",\"\",\"\"\n",
         "\"!\",0,\"inv.rpt\",\"?inv2.rpt\",\"\",\"\",0,0,0,0,0,0,0,\"\",\"\",\"\"\n",
         {"0|*||Invoices", "12||?inv2.rpt|Term invoices", "1||reg.rpt|Course register",
          "13||INV.rpt|Other"},
         {}},
        {"an added entry is changed only by later lines",
         Standard,
         "\"=\",40,\"\",\"Early\",\"\",\"\",0,0,0,0,0,0,0,\"\",\"\",\"\"\n"
         "\"+\",40,\"own.rpt\",\"Own\",\"\",\"\",1,1,1,1,1,1,0,\"\",\"\",\"\"\n"
         "\"=\",40,\"\",\"Late\",\"\",\"\",0,0,0,0,0,0,0,\"\",\"\",\"\"\n",
         {"0|*||Invoices", "12||inv.rpt|Term invoices", "1||reg.rpt|Course register",
          "40||own.rpt|Late"},
         {}},
        {"an unknown line type is skipped, the rest applied",
         Standard,
         "\"X\",1,\"\",\"\",\"\",\"\",0,0,0,0,0,0,0,\"\",\"\",\"\"\n"
         "\"'\",1,\"\",\"a comment\",\"\",\"\",0,0,0,0,0,0,0,\"\",\"\",\"\"\n"
         "\"\",1,\"\",\"ignored\",\"\",\"\",0,0,0,0,0,0,0,\"\",\"\",\"\"\n"
         "\"-\",12,\"\",\"\",\"\",\"\",0,0,0,0,0,0,0,\"\",\"\",\"\"\n",
         {"0|*||Invoices", "12|'||", "1||reg.rpt|Course register"},
         {"Invalid line in file%P on line 1, unknown line type X"}},
        {"an unreadable personalised line keeps the lines before it",
         Standard,
         "\"-\",12,\"\",\"\",\"\",\"\",0,0,0,0,0,0,0,\"\",\"\",\"\"\n"
         "\"+\",41,\"a.rpt\",\"A\",\"\",\"\",1,1,1,1,1,1,999,\"\",\"\",\"\"\n"
         "\"+\",42,\"b.rpt\",\"B\",\"\",\"\",1,1,1,1,1,1,0,\"\",\"\",\"\"\n",
         {"0|*||Invoices", "12|'||", "1||reg.rpt|Course register"},
         {"Invalid line in file%P about line 2"}},
        {"a standard list that cannot be opened",
         QByteArray(),
         nullptr,
         {},
         {"Cannot open file %S"}},
        {"a quoted title may hold commas and blanks",
         "\"\",7, \"a.rpt\" ,\"Pupils, by age\",,,2,2,2,2,2,2,0,,,\n",
         nullptr,
         {"7||a.rpt|Pupils, by age"},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        boxes.clear();
        const QString standard = Standard_List_Path();
        QFile::remove(standard);
        QFile::remove(personal());
        if (!c.standard.isEmpty())
            write(standard, c.standard);
        Glob_Settings.RepLst_File = standard;
        if (c.personal) {
            write(personal(), c.personal);
            Glob_Settings.RepLst_File = personal();
        }
        for (int i = 0; i < c.messages.size(); ++i)
            boxes.queueAnswer(ui::AnswerOk);
        Report_Catalogue catalogue;
        QString personalDir, status;
        Load_Report_Lists(catalogue, personalDir, status);
        QStringList expected{ChooseMyself};
        expected += c.entries;
        EXPECT_EQ(describe(catalogue), expected);
        QStringList messages;
        for (QString m : c.messages)
            messages << m.replace(QStringLiteral("%S"), standard)
                            .replace(QStringLiteral("%P"), personal());
        EXPECT_EQ(boxes.boxTexts(), messages);
        if (c.personal) {
            EXPECT_EQ(status, QStringLiteral("found personalised file - ") + personal());
            EXPECT_EQ(personalDir, tempPath(QStringLiteral("mine")));
        } else {
            EXPECT_EQ(status, QStringLiteral("no personalised file found"));
            EXPECT_EQ(personalDir, QString());
        }
    }
}

// The standard list as it ships, and a personalised list over it, saved as
// editors save them (a byte-order mark, UTF-16, end-of-file marks, with line
// ends between them too) give the catalogue the lists give as written, and
// no message.
TEST_F(ReportLists, EverySavedFormOfTheListsGivesTheSameCatalogue) {
    QFile shipped(QStringLiteral(BREVALTO_REPORT_FORMATS "/zrepfmt.lst"));
    ASSERT_TRUE(shipped.open(QIODevice::ReadOnly));
    const QByteArray standard = shipped.readAll().replace("\r\n", "\n").replace("\n", "\r\n");
    const QByteArray own =
        "\"+\",40,\"?own.rpt\",\"Own r\xc3\xa9port\",\"\",\"\",1,1,1,1,1,1,0,\"\",\"\",\"\"\r\n";
    const auto load = [&](const QByteArray& standardBytes, const QByteArray& ownBytes) {
        write(Standard_List_Path(), standardBytes);
        write(personal(), ownBytes);
        Glob_Settings.RepLst_File = personal();
        Report_Catalogue catalogue;
        QString personalDir, status;
        Load_Report_Lists(catalogue, personalDir, status);
        return describe(catalogue);
    };
    const QStringList asWritten = load(standard, own);
    ASSERT_GT(asWritten.size(), 20);
    ASSERT_EQ(asWritten.last(), QStringLiteral("40||?own.rpt|Own réport"));
    for (const ui::testing::SavedAs& form : ui::testing::firstAndLastBytes()) {
        SCOPED_TRACE(form.name);
        boxes.clear();
        EXPECT_EQ(load(form.saved(standard), form.saved(own)), asWritten);
        EXPECT_TRUE(boxes.boxTexts().isEmpty()) << boxes.boxTexts().join(u'|').toStdString();
    }
}

// The standard list saved with a character no list may hold where the
// reader meets it (after its last line, or where its second line starts:
// two files joined, the first ending with its Ctrl-Z) is refused at that
// line, the character named in words (the personalised list's entries are
// still merged over Choose myself); a personalised list so saved keeps the
// lines before it.
TEST_F(ReportLists, AListHoldingACharacterNoListMayHoldIsRefusedNamingIt) {
    QFile shipped(QStringLiteral(BREVALTO_REPORT_FORMATS "/zrepfmt.lst"));
    ASSERT_TRUE(shipped.open(QIODevice::ReadOnly));
    const QByteArray standard = shipped.readAll().replace("\r\n", "\n").replace("\n", "\r\n");
    const int entries = int(standard.count('\n'));
    const QByteArray own =
        "\"+\",40,\"?own.rpt\",\"Own report\",\"\",\"\",1,1,1,1,1,1,0,\"\",\"\",\"\"\r\n"
        "\"+\",41,\"?two.rpt\",\"Two\",\"\",\"\",1,1,1,1,1,1,0,\"\",\"\",\"\"\r\n";
    const auto load = [&](const QByteArray& standardBytes, const QByteArray& ownBytes) {
        write(Standard_List_Path(), standardBytes);
        write(personal(), ownBytes);
        Glob_Settings.RepLst_File = personal();
        return loadLists(standardBytes != standard || ownBytes != own);
    };
    const QStringList whole = load(standard, own);
    ASSERT_EQ(whole.size(), entries + 1 + 2 - 1); // Choose myself, less the hidden first line
    for (const ui::testing::UnreadableAs& form : ui::testing::unreadableBytes()) {
        SCOPED_TRACE(form.name);
        const QString where =
            QStringLiteral(" about line %1, which holds ").arg(form.atTheEnd ? entries + 1 : 2) +
            QLatin1String(form.named);
        // The personalised list's own entries still come after Choose myself.
        EXPECT_EQ(load(form.saved(standard), own),
                  (QStringList{ChooseMyself, whole[whole.size() - 2], whole.last()}));
        EXPECT_EQ(boxes.boxTexts(), QStringList{QStringLiteral("Invalid line in file") +
                                                Standard_List_Path() + where});
        const QString ownWhere =
            QStringLiteral(" about line %1, which holds ").arg(form.atTheEnd ? 3 : 2) +
            QLatin1String(form.named);
        EXPECT_EQ(load(standard, form.saved(own)),
                  whole.mid(0, whole.size() - (form.atTheEnd ? 0 : 1)));
        EXPECT_EQ(boxes.boxTexts(),
                  QStringList{QStringLiteral("Invalid line in file") + personal() + ownWhere});
    }
}

// A character a school's list can hide, at the start, in the middle or at
// the end of a line of the list as it ships: its hidden first line, or a
// report's line; in the middle, inside its title or before its number.
// Around an item, a character that spaces text apart (a form feed, a
// vertical tab, a line separator) is a blank, as it always was around an
// item without quotes such as the number, and the list reads as the plain
// list, its first line still hidden; so does a byte-order mark before the
// first line, the mark of the file. Any other, and any inside an item,
// refuses the list naming the character and the line, and no entry of it is
// listed.
TEST_F(ReportLists, ACharacterAListCanHideIsABlankOrRefusedWithItsLine) {
    QFile shipped(QStringLiteral(BREVALTO_REPORT_FORMATS "/zrepfmt.lst"));
    ASSERT_TRUE(shipped.open(QIODevice::ReadOnly));
    const QByteArray standard = shipped.readAll().replace("\r\n", "\n").replace("\n", "\r\n");
    const auto load = [&](const QByteArray& bytes, bool refused) {
        write(Standard_List_Path(), bytes);
        return loadLists(refused);
    };
    const QStringList plain = load(standard, false);
    ASSERT_EQ(plain.size(), 24) << plain.join(u'\n').toStdString();
    ASSERT_TRUE(boxes.boxTexts().isEmpty());
    const QList<QByteArray> lines = standard.split('\n');
    for (const int line : {1, 3}) {
        const QByteArray& text = lines[line - 1];
        const qsizetype number = text.indexOf(',') + 1;
        qsizetype title = -1;
        for (int comma = 0; comma < 3; ++comma)
            title = text.indexOf(',', title + 1);
        title += 4; // two letters into it
        for (const auto& [middle, inside] : {std::pair{title, true}, std::pair{number, false}})
            for (const ui::testing::HiddenCharacter& c : ui::testing::hiddenCharacters()) {
                if (!inside && c.place != ui::testing::LinePlace::Middle)
                    continue;
                SCOPED_TRACE(c.name + " " + std::to_string(line) +
                             (inside ? "" : " before the number"));
                const bool blank = QChar::isSpace(c.character) &&
                                   !(inside && c.place == ui::testing::LinePlace::Middle);
                const bool mark = c.character == U'\uFEFF' && line == 1 &&
                                  c.place == ui::testing::LinePlace::Start;
                const QStringList read = load(c.hiddenIn(standard, line, middle), !blank && !mark);
                if (blank || mark) {
                    EXPECT_EQ(read, plain);
                    EXPECT_TRUE(boxes.boxTexts().isEmpty())
                        << boxes.boxTexts().join(u'|').toStdString();
                    continue;
                }
                EXPECT_EQ(read, QStringList{ChooseMyself});
                EXPECT_EQ(boxes.boxTexts(),
                          QStringList{QStringLiteral("Invalid line in file") +
                                      Standard_List_Path() +
                                      QStringLiteral(" about line %1, which holds %2")
                                          .arg(line)
                                          .arg(QLatin1String(c.named))});
            }
    }
}

TEST_F(ReportLists, EveryItemOfALineReachesItsField) {
    write(Standard_List_Path(), Standard);
    write(personal(), "\"=\",12,\"\",\"\",\"\",\"{Invoices.Total} > 0\",0,11,0,0,0,0,0,"
                      "\"\",\"Spring\",\"\"\n");
    Glob_Settings.RepLst_File = personal();
    Report_Catalogue catalogue;
    QString dir, status;
    Load_Report_Lists(catalogue, dir, status);
    ASSERT_EQ(catalogue.size(), 4u);
    const Report_List_Entry& e = catalogue[2];
    EXPECT_EQ(e.Record_Selection, QStringLiteral("{Invoices.Invoice_Term_id} > 0"));
    EXPECT_EQ(e.Group_Selection, QStringLiteral("{Invoices.Total} > 0"));
    EXPECT_EQ(e.Requirements, (std::array<quint8, 6>{3, 11, 1, 6, 1, 1}));
    EXPECT_EQ(e.Notice_Flag, 3);
    EXPECT_EQ(e.Formula_Name, QStringLiteral("Title"));
    EXPECT_EQ(e.Formula_Value, QStringLiteral("Spring"));
    EXPECT_EQ(e.Script, QStringLiteral("?InTerms"));
}

// Each line of a list is read on its own: a Windows-1252 title (a euro sign)
// beside a UTF-8 one leaves both as written.
TEST_F(ReportLists, EachLineIsReadAsUtf8OrElseWindows1252) {
    write(Standard_List_Path(),
          "\"\",1,\"a.rpt\",\"Fees in \x80\",\"\",\"\",0,0,0,0,0,0,0,\"\",\"\",\"\"\r\n"
          "\"\",2,\"b.rpt\",\"Zo\xc3\xab's "
          "\xe2\x82\xac\",\"\",\"\",0,0,0,0,0,0,0,\"\",\"\",\"\"\r\n");
    Report_Catalogue catalogue;
    QString dir, status;
    Load_Report_Lists(catalogue, dir, status);
    ASSERT_EQ(catalogue.size(), 3u);
    EXPECT_EQ(catalogue[1].Title, QString::fromUtf8("Fees in €"));
    EXPECT_EQ(catalogue[2].Title, QString::fromUtf8("Zoë's €"));
}

TEST_F(ReportLists, TheStandardPathInOtherLetterCaseIsMergedAsAPersonalisedList) {
    write(Standard_List_Path(), Standard);
    // Only where the file system tells letter case apart is there another file.
    Glob_Settings.RepLst_File =
        Standard_List_Path().replace(QStringLiteral("zrepfmt"), QStringLiteral("ZREPFMT"));
    write(Glob_Settings.RepLst_File, Standard);
    Report_Catalogue catalogue;
    QString dir, status;
    Load_Report_Lists(catalogue, dir, status);
    // Report lines (empty type) are ignored; the heading comes a second time.
    EXPECT_EQ(describe(catalogue),
              (QStringList{ChooseMyself, "0|*||Invoices", "12||inv.rpt|Term invoices",
                           "1||reg.rpt|Course register", "0|*||Invoices"}));
}

TEST_F(ReportLists, RequirementCodesSplitIntoBaseAndFlags) {
    struct {
        quint8 code, base;
        bool group, invoice, family;
    } cases[] = {{0, 0, false, false, false}, {3, 3, false, false, false},
                 {6, 2, false, false, true},  {11, 3, false, true, false},
                 {19, 3, true, false, false}, {31, 3, true, true, true},
                 {36, 8, true, true, true}};
    for (const auto& c : cases) {
        const Requirement_Parts p = Split_Requirement(c.code);
        EXPECT_EQ(p.Base, c.base) << int(c.code);
        EXPECT_EQ(p.Group, c.group) << int(c.code);
        EXPECT_EQ(p.Invoice, c.invoice) << int(c.code);
        EXPECT_EQ(p.Family, c.family) << int(c.code);
    }
}

} // namespace
