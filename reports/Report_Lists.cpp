#include "reports/Report_Lists.h"

#include "platform/ui/files.h"
#include "reports/Global_Crystal_Reports.h"
#include "services/Global_Error_Handling.h"
#include "services/Global_Libraries.h"
#include "services/Globals.h"

#include <QFile>

#include <utility>

namespace {

const QString Module = QStringLiteral("freports");

void reportListError(const QString& message) {
    Glob_Handle_Error(Err_Runtime, message, 0, Module);
}

// named: the character no list may hold that the line holds, in words
// (none: the line is unreadable otherwise).
void reportUnreadable(const QString& path, int count, const QString& named) {
    reportListError(QStringLiteral("Invalid line in file") + path + QStringLiteral(" about line ") +
                    QString::number(count) +
                    (named.isEmpty() ? QString() : QStringLiteral(", which holds ") + named));
}

// The items of a list file as one stream: an entry may run on over a line
// end, and a blank line is one empty item.
class ListItemReader {
public:
    explicit ListItemReader(QString text) : text_(std::move(text)) {}

    // No item left: the end of the file, unless the last item ended with a
    // comma (an empty item still follows it).
    bool atEnd() const { return pos_ >= text_.size() && !itemAfterComma_; }

    // The first character no list may hold among the items read since the
    // last call, in words; empty when there was none.
    QString takeUnreadable() { return std::exchange(unreadable_, QString()); }

    bool next(QString& item) {
        item.clear();
        if (pos_ >= text_.size()) {
            if (!itemAfterComma_)
                return false;
            itemAfterComma_ = false;
            return true;
        }
        itemAfterComma_ = false;
        while (pos_ < text_.size() && isBlank(text_[pos_]))
            ++pos_;
        const qsizetype start = pos_;
        readItem(item);
        // Every character of the item as it stands in the file, its quotes
        // and what follows them included, but for the blanks around it: a
        // character no list may hold is never dropped unseen.
        qsizetype end = pos_;
        while (end > start && isBlank(text_[end - 1]))
            --end;
        const qsizetype at =
            ui::unreadableCharacterAt(QStringView(text_).sliced(start, end - start));
        if (at >= 0 && unreadable_.isEmpty())
            unreadable_ = ui::namedCharacterAt(text_, start + at);
        if (pos_ < text_.size()) {
            const QChar sep = text_[pos_++];
            if (sep == u',')
                itemAfterComma_ = pos_ >= text_.size();
            else if (sep == u'\r' && pos_ < text_.size() && text_[pos_] == u'\n')
                ++pos_;
        }
        return true;
    }

private:
    // The item from the reader's place up to the comma or line end that ends
    // it, which is left for next().
    void readItem(QString& item) {
        if (pos_ < text_.size() && text_[pos_] == u'"') {
            ++pos_;
            while (pos_ < text_.size()) {
                const QChar c = text_[pos_++];
                if (c != u'"') {
                    item += c;
                } else if (pos_ < text_.size() && text_[pos_] == u'"') {
                    item += c; // a doubled quote stands for one
                    ++pos_;
                } else {
                    break;
                }
            }
            // Whatever stands between the closing quote and the item's end
            // belongs to no item.
            while (pos_ < text_.size() && !endsItem(text_[pos_]))
                ++pos_;
            return;
        }
        const qsizetype start = pos_;
        while (pos_ < text_.size() && !endsItem(text_[pos_]))
            ++pos_;
        qsizetype end = pos_;
        while (end > start && isBlank(text_[end - 1]))
            --end;
        item = text_.mid(start, end - start);
    }

    // The blanks around an item: every character that spaces text apart
    // but the line ends, which end the item (a form feed, a vertical tab,
    // a no-break space as well as a space or a tab), as an item without
    // quotes has always been trimmed of them; before an opening quote as
    // well, so that a list opening with a form feed keeps its hidden first
    // line hidden.
    static bool isBlank(QChar c) { return c.isSpace() && c != u'\r' && c != u'\n'; }
    static bool endsItem(QChar c) { return c == u',' || c == u'\r' || c == u'\n'; }

    QString text_;
    qsizetype pos_ = 0;
    bool itemAfterComma_ = false;
    QString unreadable_;
};

bool readNumber(ListItemReader& in, int low, int high, int& value) {
    QString item;
    if (!in.next(item))
        return false;
    if (item.isEmpty()) {
        value = 0;
        return true;
    }
    bool ok = false;
    value = item.toInt(&ok);
    return ok && value >= low && value <= high;
}

bool readText(ListItemReader& in, QString& value) {
    return in.next(value);
}

bool readEntryItems(ListItemReader& in, Report_List_Entry& Entry);

// The next 16 items into Entry; false when the file ends before the last
// one, a number is out of its range or an item holds a character no list
// may hold (a NUL, a Ctrl-Z left inside the file), which is then named in
// words in unreadable (Entry is then not to be used).
bool Read_List_Line(ListItemReader& in, Report_List_Entry& Entry, QString& unreadable) {
    in.takeUnreadable();
    const bool read = readEntryItems(in, Entry);
    unreadable = in.takeUnreadable();
    return read && unreadable.isEmpty();
}

bool readEntryItems(ListItemReader& in, Report_List_Entry& Entry) {
    Entry = Report_List_Entry();
    int number = 0;
    if (!readText(in, Entry.Line_Type) || !readNumber(in, -32768, 32767, number))
        return false;
    Entry.Number = qint16(number);
    if (!readText(in, Entry.Report_File) || !readText(in, Entry.Title) ||
        !readText(in, Entry.Record_Selection) || !readText(in, Entry.Group_Selection))
        return false;
    for (quint8& code : Entry.Requirements) {
        int v = 0;
        if (!readNumber(in, 0, 255, v))
            return false;
        code = quint8(v);
    }
    int notice = 0;
    if (!readNumber(in, 0, 255, notice))
        return false;
    Entry.Notice_Flag = quint8(notice);
    return readText(in, Entry.Formula_Name) && readText(in, Entry.Formula_Value) &&
           readText(in, Entry.Script);
}

// List files are written in the office's 8-bit code page (Windows-1252) by
// older tools and in UTF-8 by newer ones, and a file edited by both holds
// lines of each: every line is read on its own.
bool readListFile(const QString& path, QString& text) {
    QFile f(path);
    if (path.isEmpty() || !f.open(QIODevice::ReadOnly))
        return false;
    // Some editors end a file with Ctrl-Z: the list ends there, and the
    // mark starts no entry of its own.
    text = ui::readTextFile(f.readAll()).text;
    return true;
}

void changeEntry(Report_List_Entry& e, const Report_List_Entry& line) {
    QString Report_List_Entry::*const texts[] = {&Report_List_Entry::Report_File,
                                                 &Report_List_Entry::Title,
                                                 &Report_List_Entry::Record_Selection,
                                                 &Report_List_Entry::Group_Selection,
                                                 &Report_List_Entry::Formula_Name,
                                                 &Report_List_Entry::Formula_Value,
                                                 &Report_List_Entry::Script};
    for (auto field : texts)
        if (!(line.*field).isEmpty())
            e.*field = line.*field;
    for (int i = 0; i < Crit_Count; ++i)
        if (line.Requirements[std::size_t(i)] != 0)
            e.Requirements[std::size_t(i)] = line.Requirements[std::size_t(i)];
    if (line.Notice_Flag != 0)
        e.Notice_Flag = line.Notice_Flag;
    if (line.Number != 0)
        e.Number = line.Number;
}

} // namespace

Requirement_Parts Split_Requirement(quint8 Code) {
    Requirement_Parts p;
    int v = Code;
    if (v >= 16) {
        p.Group = true;
        v -= 16;
    }
    if (v >= 8) {
        p.Invoice = true;
        v -= 8;
    }
    if (v >= 4) {
        p.Family = true;
        v -= 4;
    }
    p.Base = quint8(v);
    return p;
}

Report_List_Entry Choose_Myself_Entry() {
    Report_List_Entry e;
    e.Number = 1;
    e.Title = QStringLiteral("Choose myself");
    e.Notice_Flag = 1;
    return e;
}

QString Standard_List_Path() {
    return Glob_Settings.Repfmt_Dir + QStringLiteral("/zrepfmt.lst");
}

void Load_Report_List(Report_Catalogue& Catalogue, const QString& Path) {
    Catalogue.assign(1, Choose_Myself_Entry());
    QString text;
    if (!readListFile(Path, text)) {
        reportListError(QStringLiteral("Cannot open file ") + Path);
        return;
    }
    ListItemReader in(text);
    int count = 0;
    while (!in.atEnd()) {
        ++count;
        Report_List_Entry entry;
        QString unreadable;
        if (!Read_List_Line(in, entry, unreadable)) {
            Catalogue.assign(1, Choose_Myself_Entry());
            reportUnreadable(Path, count, unreadable);
            return;
        }
        if (services::trimBlanks(entry.Line_Type) == QLatin1String("'"))
            continue;
        Catalogue.push_back(entry);
    }
}

void Merge_Personal_List(Report_Catalogue& Catalogue, const QString& Path, QString& Status) {
    QString text;
    if (!readListFile(Path, text)) {
        reportListError(QStringLiteral("Cannot open personalised file ") + Path);
        return;
    }
    Status = QStringLiteral("found personalised file - ") + Path;
    ListItemReader in(text);
    int count = 0;
    while (!in.atEnd()) {
        ++count;
        Report_List_Entry line;
        QString unreadable;
        if (!Read_List_Line(in, line, unreadable)) {
            reportUnreadable(Path, count, unreadable);
            return;
        }
        const QString& type = line.Line_Type;
        if (services::trimBlanks(type).isEmpty() || type == QLatin1String("'"))
            continue;
        if (type == QLatin1String("+") || type == QLatin1String("*")) {
            line.Line_Type = type == QLatin1String("*") ? type : QString();
            Catalogue.push_back(line);
        } else if (type == QLatin1String("-")) {
            for (std::size_t i = 1; i < Catalogue.size(); ++i) {
                Report_List_Entry& e = Catalogue[i];
                if (e.Number == line.Number) {
                    e.Line_Type = QStringLiteral("'");
                    e.Report_File.clear();
                    e.Title.clear();
                }
            }
        } else if (type == QLatin1String("=")) {
            for (std::size_t i = 1; i < Catalogue.size(); ++i)
                if (Catalogue[i].Number == line.Number)
                    changeEntry(Catalogue[i], line);
        } else if (type == QLatin1String("!")) {
            for (std::size_t i = 1; i < Catalogue.size(); ++i)
                if (Catalogue[i].Report_File == line.Report_File)
                    Catalogue[i].Report_File = line.Title;
        } else {
            reportListError(QStringLiteral("Invalid line in file") + Path +
                            QStringLiteral(" on line ") + QString::number(count) +
                            QStringLiteral(", unknown line type ") + type);
        }
    }
}

void Load_Report_Lists(Report_Catalogue& Catalogue, QString& PersonalDir, QString& Status) {
    PersonalDir.clear();
    const QString standard = Standard_List_Path();
    Load_Report_List(Catalogue, standard);
    if (Glob_Settings.RepLst_File != standard) {
        Merge_Personal_List(Catalogue, Glob_Settings.RepLst_File, Status);
        QString header;
        GCR_Find_Personal_Header(PersonalDir, header);
    } else {
        Status = QStringLiteral("no personalised file found");
    }
}
