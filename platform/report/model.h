// Inside the report engine: what an object and a report hold beyond what the
// callers see, the loader of report files and the run of a report.
#pragma once

#include "platform/report/formula.h"
#include "platform/report/report.h"

#include <QByteArrayView>
#include <QJsonArray>
#include <QJsonObject>
#include <QPageSize>

#include <functional>
#include <memory>
#include <optional>

namespace ui {
class FileSaver;
}

namespace report {

class TextLayouts;
class MissingLetters;
namespace layout {
struct Run;
}

// The pages of a run counted per page numbering: the whole report's, and
// one more for each group that numbers its own pages, in the order begun.
struct PageNumbers {
    std::vector<int> pages;
    int total() const {
        int n = 0;
        for (int p : pages)
            n += p;
        return n;
    }
};

// Takes a laid-out page when it is finished; the page is let go after.
using PageSink = std::function<void(Page&)>;

struct NumberFormat {
    int decimals = -1; // -1: as the value comes (money 2, whole numbers 0)
    // More than `decimals`: a number holding more decimals prints with its
    // own, up to this many (a price of 12.345 beside the 172.83 of 14
    // lessons); -1: never more.
    int maxDecimals = -1;
    bool thousands = false;
    bool money = false; // an amount: the decimals of the office's money unit
    QString prefix;     // "£"
    QString dateFormat = QStringLiteral("mmm"); // month as "mmm" or "mm"
};

struct ReportObject::Data {
    int x = 0, y = 0, w = 0, h = 0; // twips within the section
    int x2 = 0, y2 = 0;             // the other end of a line
    QString text;                   // text objects
    QString field;                  // field objects: a formula text
    FontSpec font;
    Align align = Align::Left;
    bool canGrow = false;
    // A text that needs more room than its box is set smaller until it fits:
    // the box stands where the paper fixes it (a label).
    bool fit = false;
    bool suppress = false;
    // Of a group header that repeats: 0 prints on every printing, 1 only
    // where the group starts, 2 only on the repeats (a "(continued)").
    int printOn = 0;
    NumberFormat format;
    int lineWidth = 20;
    // Subreports.
    std::unique_ptr<Report> subreport;
    std::vector<std::pair<QString, QString>> links; // main field, subreport field
};

// The rows a run read (or a file brought), one value per column. The run's
// only copy of its data: the layout reads it, and it stays as the report's
// saved data until discarded. A value that several rows hold (a letter's
// invoice, family and school on each of its lines; a pupil on each of the
// courses they take) is kept once for them: each row holds, per column,
// where its value stands in the column's values. The places are kept a
// block of rows at a time, each column of a block in as few bits as the
// spread of its places there needs: a column of few values, or of values
// that rows read together share, takes a few bits a row rather than a word.
// A long list would still need memory that grows with its length: so each
// block, once full, goes to a temporary file that has no name (nothing is
// left behind however the program ends) in the system's temporary folder,
// and is read back through a few blocks kept at hand; a report of a few rows
// never touches the disk. The values stay in memory, each as its bytes
// rather than as a value.
class SavedData {
public:
    SavedData();
    ~SavedData();
    SavedData(SavedData&&) noexcept;
    SavedData& operator=(SavedData&&) noexcept;

    QStringList columns; // "alias.field" in lower case

    size_t rowCount() const { return rows_; }
    // Whether rows went to the temporary file.
    bool spilled() const { return file_ != nullptr; }
    formula::FValue value(size_t row, size_t column) const {
        return valueAt(column, place(row, column));
    }
    // Where a row's value stands among its column's values: rows with the
    // same place hold the very same value, which a sort or a group then
    // looks at once rather than at every row.
    quint32 place(size_t row, size_t column) const;
    // The values a column holds, each once (none before the first row), by
    // their places.
    size_t valueCount(size_t column) const;
    formula::FValue valueAt(size_t column, quint32 place) const;
    // Adds a row of a value per column; the values may be moved from.
    // Throws ReportError when the temporary file cannot take the rows.
    void addRow(std::vector<formula::FValue>& row);
    // Gives up the room kept for rows to come, and the tables that find a
    // value already held (made again should a row be added after all).
    void shrink();
    // The rows again in the order given (each a row's number here), as
    // rows 0, 1, ... of the copy: a report laid out in its print order
    // reads its rows one block after another, not all over the file. The
    // copy reads these values where they are, never adds to them and leaves
    // this data as it was.
    std::shared_ptr<const SavedData> inOrder(const std::vector<int>& order) const;

private:
    struct Column;
    struct File;
    quint32 placeOf(Column& column, formula::FValue& value);
    // The places of a whole row, a column's to each of `out`'s words.
    void placesOf(size_t row, quint32* out) const;
    // Gives up the room kept for the places of rows to come.
    void shrinkPlaces();
    // Packs the block of rows just filled and writes it out.
    void packBlock();
    // The packed words of a block written out, read back unless at hand.
    const quint64* blockWords(size_t block) const;
    File& file();

    // Rows a block and blocks kept at hand (the stand-in may choose them:
    // Print_Seams.h).
    size_t blockRows_ = 1024;
    size_t kept_ = 4;
    size_t rows_ = 0;
    // By column. Shared with the copies made in another order (inOrder),
    // which only read them: the data that read the rows alone adds values
    // and keeps or drops their tables (`ownsValues_`).
    std::shared_ptr<std::vector<Column>> values_;
    bool ownsValues_ = true;
    // The block being filled, row by row, a place in each column's values.
    std::vector<quint32> open_;
    size_t packedBlocks_ = 0;
    // Per packed block and column: its lowest place, the bits each row's
    // place takes above it (0: every row holds that place) and the first
    // bit of the column's places in the block's words.
    std::vector<quint32> base_;
    std::vector<quint8> bits_;
    std::vector<quint32> start_;
    // Per packed block: where its words stand (in held_, or in the file
    // once spilled), and how many.
    std::vector<quint64> blockAt_;
    std::vector<quint32> blockWords_;
    std::unique_ptr<File> file_;
    // The packed blocks while they fit in heldBytes_: a report of a few
    // thousand rows packs into a few hundred kilobytes, which the file
    // would save nothing of, and reads them back without copying its rows
    // in print order (inOrder) for the file's sake.
    std::vector<quint64> held_;
    size_t heldBytes_ = 0;
    // Moves the blocks held to the file, which they go to from then on.
    void spillHeld();
};

struct Report::Impl {
    QString file;
    QString title;
    QString recordSelection, groupSelection;
    std::vector<FormulaField> formulas;
    std::vector<DatabaseTable> tables;
    QString from; // the data source in the engine's dialect ("" one table)
    std::vector<Group> groups;
    std::vector<SortField> sorts;
    // In the engine's order: report header, page header, a header per
    // group, details, a footer per group, page footer, report footer (the
    // loader refuses a file with any other count).
    std::vector<Area> areas;
    std::vector<Alert> alerts;
    QString printer;
    QString printFile; // chosen for the PDF file printer
    QString pdfFolder; // where the PDF file printer proposes a file
    int paper = paper::Default;
    int orient = orientation::Default;
    int marginLeft = 720, marginTop = 720, marginRight = 720, marginBottom = 720;
    // How the formulas write a date as text: laid out in this order with
    // these separators, as a field object is; -1, the office's short date.
    int dateOrder = -1;
    QString dateSep1 = QStringLiteral(" "), dateSep2 = QStringLiteral(" ");
    std::shared_ptr<const SavedData> saved;
    ExportOptions exportOptions;
    DatabaseResolver resolver;
    QJsonObject extra; // keys of the file this engine does not use, kept

    // The last run: its rows in print order and what its formulas need,
    // kept so that each output lays the pages out afresh and lets each go
    // once written, rather than all of them being held.
    bool ran = false;
    std::shared_ptr<layout::Run> run;
    // The formulas the run before parsed, by their text, taken over by
    // the next run as it needs them: a report run again (printed, then
    // exported) parses the same texts, a selection of a thousand invoice
    // numbers among them. Parsed formulas are never changed, so they are
    // shared; only the last run's are kept, so a text changed since is
    // not held for long.
    QHash<QString, formula::NodePtr> parsedBefore;
    // Keeps the last run's parsed formulas, before the run is let go.
    void keepParsed();
    // Counted by the first pass over the run that laid the pages out.
    std::optional<PageNumbers> numbers;
    // The pages kept for the preview, which pages through them back and
    // forth; an output hands over those when they are kept.
    std::vector<Page> pages;
    bool pagesKept = false;
    int recordCount = 0;
    // The texts painted, laid out once for every page they print on.
    std::shared_ptr<TextLayouts> textLayouts;
    // The letters of the last run's pages no face draws, gathered as they
    // are laid out (made by each run).
    std::shared_ptr<MissingLetters> missing;
    // The pages laid out since the report was opened, counted and handed
    // over alike: what an output cost.
    qint64 pagesLaidOut = 0;

    const Area& pageHeader() const { return areas[1]; }
    const Area& pageFooter() const { return areas[areas.size() - 2]; }
};

// Reads and writes report files.
class ReportFile {
public:
    // Throws ReportError naming the file (and the place) on any fault.
    static void load(Report& report, const QString& path, const DatabaseResolver& resolver);
    static void loadJson(Report& report, const QJsonObject& json, const QString& path,
                         const QString& place, const DatabaseResolver& resolver);
    static QJsonObject toJson(const Report& report);
    static std::unique_ptr<Report> makeReport();
    static Report::Impl& impl(Report& r) { return *r.d_; }
    static const Report::Impl& impl(const Report& r) { return *r.d_; }
    static void setInstances(Alert& a, const QStringList& messages) { a.messages_ = messages; }

private:
    // The readers of the file's parts, each refusing what it cannot read.
    struct Where;
    static void readPage(Report::Impl& d, const QJsonObject& json, const Where& w);
    static void readTables(Report::Impl& d, const QJsonObject& json, const Where& w,
                           const DatabaseResolver& resolver);
    static void readFormulas(Report::Impl& d, const QJsonObject& json, const Where& w);
    static void readGroups(Report::Impl& d, const QJsonObject& json, const Where& w);
    static void readAreas(Report::Impl& d, const QJsonObject& json, const Where& w,
                          const DatabaseResolver& resolver);
    static ReportObject readObject(const QJsonObject& json, const QString& path,
                                   const QString& place, const DatabaseResolver& resolver);
    static void readSubreport(ReportObject& obj, const QJsonObject& json, const QString& path,
                              const QString& place, const DatabaseResolver& resolver);
    static void readAlerts(Report::Impl& d, const QJsonObject& json, const Where& w);
    static void readSavedData(Report::Impl& d, const QJsonObject& json, const Where& w);
    // The writers of the same parts.
    static void writePage(const Report::Impl& d, QJsonObject& json);
    static void writeQuery(const Report::Impl& d, QJsonObject& json);
    static QJsonArray writeAreas(const Report::Impl& d);
    static QJsonObject writeObject(const ReportObject& object);
    static QJsonObject writeSavedData(const SavedData& saved);
};

// Runs the report: reads and orders its rows and raises its alerts; the
// pages are laid out when an output asks for them. Throws ReportError.
void runReport(Report& report);
// The pages counted, laid out once to count them when not yet known.
const PageNumbers& pageNumbers(Report& report);
// Hands each page of the report to `page` in print order, laid out once and
// let go once handed over (the preview's pages, where kept, as they stand),
// its page number fields filled in; `numbered` false leaves them unfilled,
// for a writer that reads no page numbers and so needs no count before the
// first page. Where the count must come first, the pages counted are kept
// in a temporary file and read back, rather than laid out again; a pass that
// needs no numbers, or one given up on before its last page (the engine's PDF
// writer meeting a page it cannot write), keeps them so for the pass after
// it. Runs the report first when it has not run.
void eachPage(const Report& report, const std::function<void(const Page&)>& page,
              bool numbered = true);
// Paints one page on any painter, scaled so one twip is `scale` device units.
void paintOn(Report& report, QPainter& painter, const Page& page, double scale);
// The name the messages give a report: its file, or its title for an
// embedded subreport.
QString reportLabel(const Report& report);

// Writers of the export formats; throw ReportError on failure.
void writeCsv(const Report& report, const QString& path);
void writeText(const Report& report, const QString& path);
void writeRtf(const Report& report, const QString& path);
void writeHtml(const Report& report, const QString& path);
void writeXlsx(const Report& report, const QString& path);
void writePdf(Report& report, const QString& path);
// The paper a page set-up is printed on: the nearest standard size, upright.
QPageSize pageSizeOf(const PageSetup& ps);
// The pages as Qt's PDF engine writes them, where the report engine's own
// writer cannot.
QByteArray qtPdfDocument(Report& report);
// Writes an export file whole or not at all; throws ReportError naming why.
void saveExport(const Report& report, const QString& path, const QByteArray& bytes);

// An export file written as it is made, so that a long report's file is
// never held whole in memory: under a temporary name until finish() puts it
// in the target's place; let go unfinished, it leaves the target as it was
// and no temporary file. Its failures throw ReportError naming why.
class ExportFile {
public:
    ExportFile(const Report& report, const QString& path);
    ~ExportFile();
    ExportFile(const ExportFile&) = delete;
    ExportFile& operator=(const ExportFile&) = delete;

    void write(QByteArrayView bytes);
    // The bytes written so far.
    qint64 size() const;
    void finish();

private:
    const Report& report_;
    QString path_;
    std::unique_ptr<ui::FileSaver> saver_;
};

} // namespace report
