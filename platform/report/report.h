// The report engine: opens a report file of our own format (UTF-8 JSON,
// "format": "brevalto-report"), runs it against an open database through the
// engine layer, lays it out in pages and paints, prints or exports them.
//
// It knows nothing of screens or of the school. The program reaches it only
// through reports/Global_Crystal_Reports; the object model follows what that
// module calls: an application that opens reports; a report with its
// selection formulas, formula fields, tables, areas, sections and objects,
// alerts, paper and printer; export options; subreports.
//
// Failures are thrown as report::ReportError, a run-time error whose
// description names the report file and what is wrong.
#pragma once

#include "platform/ui/runtimeerror.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QPainter;
class QWidget;

namespace db {
class Database;
}

namespace report {

// Run-time error numbers of the engine.
namespace rerr {
constexpr int FileNotFound = 53;
constexpr int BadFile = 20500;      // not our format, not JSON, damaged
constexpr int NewerVersion = 20501; // written by a newer program
constexpr int UnknownTable = 20502; // the database lacks a table
constexpr int UnknownField = 20503; // the database or report lacks a field
constexpr int NotLocated = 20504;   // a table was never pointed at a database
constexpr int DataError = 20505;    // reading the data failed
constexpr int FormulaError = 20506; // a formula that does not read or run
constexpr int ExportFailed = 20507; // the export file could not be written
constexpr int PrintFailed = 20508;
constexpr int BadIndex = 9; // subscript out of range
} // namespace rerr

class ReportError : public ui::RuntimeError {
public:
    using ui::RuntimeError::RuntimeError;
};

// The file format version this engine writes and reads.
constexpr int FormatVersion = 1;

// Paper size and orientation codes (the printer device-mode codes).
namespace paper {
constexpr int Default = 0;
constexpr int A4 = 9;
constexpr int A5 = 11;
constexpr int DL = 27;
} // namespace paper
namespace orientation {
constexpr int Default = 0;
constexpr int Portrait = 1;
constexpr int Landscape = 2;
} // namespace orientation

// Area kind codes.
namespace area {
constexpr int ReportHeader = 1;
constexpr int PageHeader = 2;
constexpr int GroupHeader = 3;
constexpr int Details = 4;
constexpr int GroupFooter = 5;
constexpr int PageFooter = 7;
constexpr int ReportFooter = 8;
} // namespace area

// Report object kinds.
namespace kind {
constexpr int Field = 1;
constexpr int Text = 2;
constexpr int Line = 3;
constexpr int Box = 4;
constexpr int Subreport = 5;
} // namespace kind

// Export format codes and the destination code.
namespace exportformat {
constexpr int None = 0;
constexpr int RichText = 4;
constexpr int Csv = 5;
constexpr int Text = 8;
constexpr int Word = 14;
constexpr int Html = 24;
constexpr int Excel = 29;
} // namespace exportformat
constexpr int DestinationDiskFile = 1;

// Save-as format code of the current file format.
constexpr int SaveAsCurrentFormat = 2048;

class Report;

// Finds the open database a location names; nullptr when none is open.
using DatabaseResolver = std::function<db::Database*(const QString& path)>;

// --- The model ---------------------------------------------------------------

struct FontSpec {
    QString family = QStringLiteral("Sans Serif");
    double points = 10;
    bool bold = false;
    bool italic = false;
    bool operator==(const FontSpec&) const = default;
};

enum class Align { Left, Center, Right };

// One report object of a section.
class ReportObject {
public:
    int kind() const { return kind_; }
    QString name() const { return name_; }

    // Field objects (kind 1): date order (0 month-day-year, 1 day-month-year,
    // 2 year-month-day), the two date separators and the time separator.
    // A field whose file states none of the date's order and separators, and
    // that none was set on, lays its dates out as the office's screens do.
    int dateOrder() const { return dateOrder_; }
    void setDateOrder(int order) { dateOrder_ = order, dateLayoutStated_ = true; }
    QString dateSeparator1() const { return dateSep1_; }
    void setDateSeparator1(const QString& s) { dateSep1_ = s, dateLayoutStated_ = true; }
    QString dateSeparator2() const { return dateSep2_; }
    void setDateSeparator2(const QString& s) { dateSep2_ = s, dateLayoutStated_ = true; }
    bool dateLayoutStated() const { return dateLayoutStated_; }
    QString timeSeparator() const { return timeSep_; }
    void setTimeSeparator(const QString& s) { timeSep_ = s; }

    // Subreport objects (kind 5).
    QString subreportName() const { return subreportName_; }
    // The embedded report, owned by this object; 3219-like errors for other
    // kinds (ReportError BadIndex).
    Report& openSubreport();

    // The object as written in the file (layout engine's business).
    struct Data;
    Data& data() { return *d_; }
    const Data& data() const { return *d_; }

    ReportObject();
    ~ReportObject();
    ReportObject(ReportObject&&) noexcept;
    ReportObject& operator=(ReportObject&&) noexcept;

private:
    friend class ReportFile;
    int kind_ = kind::Text;
    QString name_;
    int dateOrder_ = 1;
    QString dateSep1_ = QStringLiteral(" ");
    QString dateSep2_ = QStringLiteral(" ");
    bool dateLayoutStated_ = false;
    QString timeSep_ = QStringLiteral(":");
    QString subreportName_;
    std::unique_ptr<Data> d_;
};

class Section {
public:
    int height() const { return height_; } // twips
    bool suppressed() const { return suppress_; }
    void setSuppressed(bool on) { suppress_ = on; }
    bool keepTogether() const { return keepTogether_; }
    // Objects numbered from 1.
    int objectCount() const { return int(objects_.size()); }
    ReportObject& object(int number);
    std::vector<ReportObject>& objects() { return objects_; }
    const std::vector<ReportObject>& objects() const { return objects_; }

private:
    friend class ReportFile;
    int height_ = 0;
    bool suppress_ = false;
    bool keepTogether_ = true;
    std::vector<ReportObject> objects_;
};

class Area {
public:
    int kind() const { return kind_; }
    // The group (0-based) a group header or footer belongs to; -1 otherwise.
    int group() const { return group_; }
    bool suppressed() const { return suppress_; }
    void setSuppressed(bool on) { suppress_ = on; }
    int sectionCount() const { return int(sections_.size()); }
    Section& section(int number); // from 1
    std::vector<Section>& sections() { return sections_; }
    const std::vector<Section>& sections() const { return sections_; }

private:
    friend class ReportFile;
    int kind_ = area::Details;
    int group_ = -1;
    bool suppress_ = false;
    std::vector<Section> sections_;
};

struct Group {
    QString key; // formula text, e.g. "{Families.Family_id}"
    // Formula texts the groups are ordered by before their keys, the first
    // first (none: the key alone), e.g. a family's name where the key is
    // its id: the id tells two families of one name apart without its
    // digits taking part in the order of the names. A pupil's family name
    // and then first name are two: joined into one text, "Smith - Jones"
    // would sort among the Smiths' first names.
    QStringList sortBy;
    bool descending = false; // sort order of the groups
    bool newPageBefore = false;
    // The header printed again at the top of each page the group runs on to.
    bool repeatHeader = true;
    // Each group starts a page numbered 1, and the page count is the
    // group's own: a letter per family says "Page 1 of 2" of that letter.
    bool resetPageNumber = false;
};

struct SortField {
    QString field; // formula text
    bool descending = false;
};

class DatabaseTable {
public:
    QString alias() const { return alias_; }
    QString name() const { return name_; } // table or stored query
    // The database file the table reads from. Set at run time; the value the
    // file holds is only kept, never read from. Setting it fails (and leaves
    // the table unlocated) when that database is not open or lacks the table.
    QString location() const { return location_; }
    void setLocation(const QString& path);
    bool located() const { return located_; }

private:
    friend class ReportFile;
    QString alias_, name_, location_, file_;
    bool located_ = false;
    DatabaseResolver resolver_;
};

class FormulaField {
public:
    QString name() const { return name_; } // "{@Name}"
    QString text() const { return text_; }
    void setText(const QString& text) { text_ = text; }
    // Checks the syntax; false and a message saying where and what.
    bool check(QString& message) const;

private:
    friend class ReportFile;
    friend class Report;
    QString name_, text_;
};

class Alert {
public:
    QString name() const { return name_; }
    QString condition() const { return condition_; }
    QString messageFormula() const { return message_; }
    // Triggered instances of the last run, numbered from 1.
    int instanceCount() const { return int(messages_.size()); }
    QString instanceMessage(int number) const;

private:
    friend class ReportFile;
    friend class Report;
    QString name_, condition_, message_;
    QStringList messages_;
};

struct ExportOptions {
    int formatType = exportformat::None;
    int destinationType = 0;
    QString diskFileName;
    QString htmlFileName;
    // Two yes/no options and three Excel options: kept and written back,
    // not otherwise used by the writers.
    bool option1 = false;
    bool option2 = false;
    bool excelOption1 = false;
    bool excelOption2 = false;
    int excelOption3 = 0;
    QString formatLibraryName() const;
    QString destinationLibraryName() const;
};

// --- Laid-out pages ----------------------------------------------------------

struct PlacedItem {
    enum Type { Text, Line, Box } type = Text;
    int x = 0, y = 0, w = 0, h = 0; // twips from the page's top left corner
    // What the page did to fit an amount to its line: how far its box moved
    // out on the left and on the right (twips, less than nought where it gave
    // way to a neighbour), and the size in points it was set smaller from (0:
    // it prints in its own size). The data exports place and measure a field
    // by its box in the format, which these give back.
    qint16 grewLeft = 0, grewRight = 0;
    QString text;
    FontSpec font;
    Align align = Align::Left;
    bool numeric = false; // for exports that keep numbers as numbers
    double number = 0;
    QDate date;       // a date field's value, for exports that keep dates as dates
    int areaKind = 0; // the area the item came from
    int row = 0;      // the printed section the item came from (0-based, whole run)
    int lineWidth = 20;
    float formatPoints = 0;

    // The box and the size the format gives the item.
    int formatX() const { return x + grewLeft; }
    int formatW() const { return w - grewLeft - grewRight; }
    double formatSize() const { return formatPoints > 0 ? double(formatPoints) : font.points; }
};

struct Page {
    std::vector<PlacedItem> items;
};

struct PageSetup {
    int widthTwips = 11906; // A4 portrait
    int heightTwips = 16838;
    int left = 720, top = 720, right = 720, bottom = 720;
};

// --- The report --------------------------------------------------------------

class Report {
public:
    ~Report();
    Report(const Report&) = delete;
    Report& operator=(const Report&) = delete;

    QString fileName() const;
    QString title() const;

    QString recordSelectionFormula() const;
    void setRecordSelectionFormula(const QString& text);
    QString groupSelectionFormula() const;
    void setGroupSelectionFormula(const QString& text);

    // Formula fields in file order.
    int formulaFieldCount() const;
    FormulaField& formulaField(int number); // from 1
    std::vector<FormulaField*> formulaFields();

    // Tables of this report (not of its subreports).
    int tableCount() const;
    DatabaseTable& table(int number); // from 1

    int areaCount() const;
    Area& area(int number); // from 1, in the engine's order
    // Every section of every area, in order.
    int sectionCount() const;
    Section& section(int number); // from 1

    int groupCount() const;

    // The rows kept from the last run, dropped here; the next output reads
    // the data afresh.
    void discardSavedData();
    bool hasSavedData() const;

    QString printerName() const; // the report's, else the default printer's
    void setPrinterName(const QString& name);
    int paperSize() const;
    void setPaperSize(int code);
    int paperOrientation() const;
    void setPaperOrientation(int code);
    PageSetup pageSetup() const; // from paper, orientation and margins

    // How the report's formulas write a date as text (ToText, a date joined
    // with &): the order 0 month-day-year, 1 day-month-year, 2
    // year-month-day with two separators and the month abbreviated, as a
    // field object lays a date out; -1 (a file that states none) writes the
    // office's short date, in its locale's order.
    int dateOrder() const;
    void setDateOrder(int order);
    QString dateSeparator1() const;
    void setDateSeparator1(const QString& separator);
    QString dateSeparator2() const;
    void setDateSeparator2(const QString& separator);

    // Runs the report (data, selections, alerts) when it has not run since
    // the last change. The pages are laid out as an output writes them and
    // let go one by one: a long report never holds them all.
    void run();
    // Every page, laid out and kept until the next change, for the preview,
    // which pages back and forth.
    const std::vector<Page>& pages();
    // The pages counted by laying them out once, none of them kept.
    int pageCount();
    // The characters the pages print that no installed font has, each once,
    // in the order met: they print as empty boxes.
    QString missingCharacters();
    // The records the last run printed (after both selections).
    int recordCount();

    // The printer set-up dialog: false when cancelled. Sets printer name,
    // paper and orientation from what was chosen; choosing "Print to File
    // (PDF)" makes the printer the PDF file printer with the file named.
    bool printerSetup(QWidget* parent);
    // The folder in which the set-up dialog proposes a PDF file (named
    // after the report) while none has been chosen; the home folder when
    // none is set. The folder is made when missing, before a file there is
    // proposed or printed to.
    void setPdfFolder(const QString& folder);
    // The file the PDF file printer writes; "" for a real printer or when no
    // file was chosen yet.
    QString printFile() const;
    // Prints every page on the report's printer, or writes them to the PDF
    // file chosen for the PDF file printer. False when there is nothing to
    // print to: the PDF file printer with no file chosen.
    bool printOut();

    ExportOptions& exportOptions();
    // Writes exportOptions().diskFileName in exportOptions().formatType.
    void exportReport(bool promptUser = false);

    // Alerts in file order, with the instances of the last run.
    int alertCount() const;
    Alert& alert(int number); // from 1

    // Writes the report (saved data included) in the current file format.
    void saveAs(const QString& path, int formatCode = SaveAsCurrentFormat);

    // Paints one page (0-based) on any painter, scaled so one twip is
    // `scale` device units, offset by the painter's transform.
    void paintPage(QPainter& painter, int page, double scale);

    struct Impl;
    Impl& impl() { return *d_; }

private:
    friend class Application;
    friend class ReportObject;
    friend class ReportFile;
    Report();
    std::unique_ptr<Impl> d_;
};

class Application {
public:
    explicit Application(DatabaseResolver resolver = {});
    ~Application();
    bool canClose() const;
    // Opens a report file; throws ReportError naming the file and the fault.
    std::unique_ptr<Report> openReport(const QString& path);

private:
    DatabaseResolver resolver_;
};

// --- Printers ---------------------------------------------------------------

// The printer that writes a PDF file: what the print dialog offers as
// "Print to File (PDF)", and the default printer of a machine without one.
inline const QString PdfFilePrinterName = QStringLiteral("Print to File (PDF)");

struct PrinterSettings {
    QString name;
    int paperSize = paper::A4;
    int orientation = orientation::Portrait;
    QString pdfFile = {}; // the PDF file printer's file
    bool isPdfFile() const;
};

// The system's default printer; the PDF file printer (A4, portrait) when no
// printer is installed.
PrinterSettings defaultPrinter();

} // namespace report
