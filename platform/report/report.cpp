/*
 * Gives the report's object model its behaviour: parts fetched by number, settings, running,
 * exporting and painting. Changes to the result hang on one flag, d_->ran: setters such as those
 * of the selections, and accessors that hand out a changeable part, such as formulaField(), clear
 * it, and run() calls runReport() when it finds it cleared. pages(), recordCount(),
 * missingCharacters() and exportReport() go through run() first, so they follow the latest
 * settings. A table is tied to an open database by setLocation(), through the resolver the
 * Application was given. Failures raised here are thrown as ReportError.
 */
#include "platform/report/report.h"

#include "platform/db/engine.h"
#include "platform/report/formula.h"
#include "platform/report/model.h"
#include "platform/report/textlayouts.h"

#include <QFont>
#include <QGlyphRun>
#include <QPainter>
#include <QPen>
#include <QSet>
#include <QTextLayout>

namespace report {

namespace {

// Being noreturn lets Report::section() end on this call without returning a reference.
[[noreturn]] void badIndex(const QString& what, int number) {
    throw ReportError(rerr::BadIndex,
                      QStringLiteral("Subscript out of range: %1 %2").arg(what).arg(number));
}

// Callers count from 1 and the vectors from 0: with three elements, 1 gives v[0], 3 gives v[2],
// and 0 or 4 throws. An empty vector refuses all numbers.
template <class V> auto& itemAt(V& v, int number, const char* what) {
    if (number < 1 || number > int(v.size()))
        badIndex(QLatin1String(what), number);
    return v[size_t(number - 1)];
}

} // namespace

// --- Objects -----------------------------------------------------------------

ReportObject::ReportObject() : d_(std::make_unique<Data>()) {}
// Defaulted here and not in the header, where Data is only declared: unique_ptr needs the complete
// type to delete it.
ReportObject::~ReportObject() = default;
// The object moved from is left with a null d_, so its data() and openSubreport() must not be
// called until it is assigned again.
ReportObject::ReportObject(ReportObject&&) noexcept = default;
ReportObject& ReportObject::operator=(ReportObject&&) noexcept = default;

Report& ReportObject::openSubreport() {
    // Both are tested because the kind alone does not prove that an embedded report is held;
    // without one the return below would dereference null.
    if (kind_ != kind::Subreport || !d_->subreport)
        throw ReportError(rerr::BadIndex,
                          QStringLiteral("The object %1 is not a subreport").arg(name_));
    return *d_->subreport;
}

ReportObject& Section::object(int number) {
    return itemAt(objects_, number, "object");
}

Section& Area::section(int number) {
    return itemAt(sections_, number, "section");
}

void DatabaseTable::setLocation(const QString& path) {
    // Cleared before anything can throw, so a table that was located earlier does not keep that
    // state after a failed move. The new path stays in location_ even then.
    located_ = false;
    location_ = path;
    // An empty resolver counts as a database that is not open, as calling an empty std::function
    // would throw an error of another type.
    db::Database* database = resolver_ ? resolver_(path) : nullptr;
    if (!database)
        throw ReportError(rerr::NotLocated,
                          QStringLiteral("Report file %1: the table %2 cannot be pointed at the "
                                         "database %3, which is not open")
                              .arg(file_, alias_, path));
    bool found = false;
    try {
        for (const db::TableInfo& t : database->tableDefs())
            found = found || t.name.compare(name_, Qt::CaseInsensitive) == 0;
        // Stored queries are looked up only when no table matched. Both comparisons ignore case,
        // so a report naming "families" finds "Families".
        found = found || database->queryDefNames().contains(name_, Qt::CaseInsensitive);
    } catch (const db::EngineError& e) {
        // The engine's error is turned into a ReportError, so callers have one type to catch and a
        // text that names the report file and table.
        throw ReportError(rerr::NotLocated,
                          QStringLiteral("Report file %1: the table %2 cannot be pointed at the "
                                         "database %3: %4")
                              .arg(file_, alias_, path, e.description()));
    }
    if (!found)
        throw ReportError(rerr::UnknownTable,
                          QStringLiteral("Report file %1: the table %2 is not in the database %3")
                              .arg(file_, name_, path));
    located_ = true;
}

// Parses the text and drops the result, so syntax is all that is judged: whether the fields it
// names exist is not. On success the message is emptied, so a text from an earlier check does not
// linger.
bool FormulaField::check(QString& message) const {
    try {
        formula::parse(text_);
        message.clear();
        return true;
    } catch (const formula::FormulaSyntax& e) {
        // The parser counts from 0 and the reader from 1: an error at position 0 is reported at
        // character 1.
        message = QStringLiteral("%1 (at character %2)").arg(e.message).arg(e.position + 1);
        return false;
    }
}

QString Alert::instanceMessage(int number) const {
    if (number < 1 || number > messages_.size())
        badIndex(QStringLiteral("alert instance"), number);
    return messages_.at(number - 1);
}

// The cases mirror the switch in exportReport(): a format added to one belongs in the other too.
// Codes without a case, None among them, count as PDF in both.
QString ExportOptions::formatLibraryName() const {
    switch (formatType) {
    case exportformat::RichText:
    case exportformat::Word:
        return QStringLiteral("brevalto-rtf");
    case exportformat::Csv:
        return QStringLiteral("brevalto-csv");
    case exportformat::Text:
        return QStringLiteral("brevalto-text");
    case exportformat::Html:
        return QStringLiteral("brevalto-html");
    case exportformat::Excel:
        return QStringLiteral("libxlsxwriter");
    default:
        return QStringLiteral("brevalto-pdf");
    }
}

QString ExportOptions::destinationLibraryName() const {
    return destinationType == DestinationDiskFile ? QStringLiteral("brevalto-disk")
                                                  : QStringLiteral("none");
}

// --- Report ------------------------------------------------------------------

Report::Report() : d_(std::make_unique<Impl>()) {}
Report::~Report() = default;

QString Report::fileName() const {
    return d_->file;
}
QString Report::title() const {
    return d_->title;
}

int Report::dateOrder() const {
    return d_->dateOrder;
}
QString Report::dateSeparator1() const {
    return d_->dateSep1;
}
QString Report::dateSeparator2() const {
    return d_->dateSep2;
}
// The texts formulas write change: the pages are laid out again.
void Report::setDateOrder(int order) {
    d_->dateOrder = order;
    d_->ran = false;
}
void Report::setDateSeparator1(const QString& separator) {
    d_->dateSep1 = separator;
    d_->ran = false;
}
void Report::setDateSeparator2(const QString& separator) {
    d_->dateSep2 = separator;
    d_->ran = false;
}

QString Report::recordSelectionFormula() const {
    return d_->recordSelection;
}

// A selection that does not read is refused as it is set, like the engine
// the program was written for, so the caller's trap names the criteria.
static void checkSelection(const Report& r, const QString& text) {
    try {
        formula::parse(text);
    } catch (const formula::FormulaSyntax& e) {
        throw ReportError(rerr::FormulaError,
                          QStringLiteral("Report file %1: the selection \"%2\" does not read: %3")
                              .arg(r.fileName(), text, e.message));
    }
}

void Report::setRecordSelectionFormula(const QString& text) {
    // Checked before anything is assigned: when this throws, the old selection stays in force and
    // pages already laid out remain valid.
    checkSelection(*this, text);
    d_->recordSelection = text;
    d_->ran = false;
}
QString Report::groupSelectionFormula() const {
    return d_->groupSelection;
}
void Report::setGroupSelectionFormula(const QString& text) {
    checkSelection(*this, text);
    d_->groupSelection = text;
    d_->ran = false;
}

int Report::formulaFieldCount() const {
    return int(d_->formulas.size());
}
FormulaField& Report::formulaField(int number) {
    // The caller may change the text through the reference, which this report would not notice, so
    // the run is dropped in advance. For the same reason a reference kept across a run must be
    // fetched again before it is used for another change.
    d_->ran = false;
    return itemAt(d_->formulas, number, "formula field");
}
std::vector<FormulaField*> Report::formulaFields() {
    d_->ran = false;
    std::vector<FormulaField*> out;
    for (FormulaField& f : d_->formulas)
        out.push_back(&f);
    return out;
}

int Report::tableCount() const {
    return int(d_->tables.size());
}
DatabaseTable& Report::table(int number) {
    // Pointing the table at another database changes the rows, so handing it out already calls for
    // a new run.
    d_->ran = false;
    return itemAt(d_->tables, number, "table");
}

int Report::areaCount() const {
    return int(d_->areas.size());
}
Area& Report::area(int number) {
    d_->ran = false;
    return itemAt(d_->areas, number, "area");
}
int Report::sectionCount() const {
    int n = 0;
    for (const Area& a : d_->areas)
        n += a.sectionCount();
    return n;
}
// Numbers run on from one area to the next. With areas of 2, 3 and 1 sections, number 4 passes the
// first area, becomes 2, and gives the second section of the second area. Number 7 is still 1
// after all three have been taken off and is refused.
Section& Report::section(int number) {
    d_->ran = false;
    int n = number;
    for (Area& a : d_->areas) {
        if (n >= 1 && n <= a.sectionCount())
            return a.section(n);
        n -= a.sectionCount();
    }
    // The message gives the number asked for, not n, which has been counted down.
    badIndex(QStringLiteral("section"), number);
}
int Report::groupCount() const {
    return int(d_->groups.size());
}

void Report::discardSavedData() {
    d_->saved.reset();
    d_->keepParsed();
    // Both holders must let go, or the old rows would stay in memory through the run.
    d_->run.reset(); // which shares the rows
    d_->ran = false;
}
bool Report::hasSavedData() const {
    return d_->saved != nullptr;
}

QString Report::printerName() const {
    if (!d_->printer.isEmpty())
        return d_->printer;
    // Asked for at each call and not stored, so a report without a printer of its own follows a
    // change of the system's default.
    return defaultPrinter().name;
}
void Report::setPrinterName(const QString& name) {
    // The name takes no part in pageSetup(), so the run is kept.
    d_->printer = name;
}
int Report::paperSize() const {
    return d_->paper;
}
// Pages are laid out again only when the paper they go on changes: a print
// run that sets the paper the report already has (or the default printer's,
// when that is the same) keeps the pages it laid out.
static bool samePaper(const PageSetup& a, const PageSetup& b) {
    return a.widthTwips == b.widthTwips && a.heightTwips == b.heightTwips && a.left == b.left &&
           a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

void Report::setPaperSize(int code) {
    // Taken before the code is stored, since pageSetup() works from the stored codes. Going from
    // A4 to A5 changes the measures and drops the run.
    const PageSetup before = pageSetup();
    d_->paper = code;
    if (!samePaper(before, pageSetup()))
        d_->ran = false;
}
int Report::paperOrientation() const {
    return d_->orient;
}
void Report::setPaperOrientation(int code) {
    const PageSetup before = pageSetup();
    d_->orient = code;
    if (!samePaper(before, pageSetup()))
        d_->ran = false;
}

// Resolves the default codes through the system's default printer, then turns the paper into
// twips, 1440 to the inch. Codes without a case of their own get the A4 measures.
PageSetup Report::pageSetup() const {
    int paperCode = d_->paper;
    int orient = d_->orient;
    // The printer is asked only when a code is left at default. Each code is filled in by itself,
    // so a report set to A5 with default orientation keeps A5 and takes just the orientation.
    if (paperCode == paper::Default || orient == orientation::Default) {
        const PrinterSettings p = defaultPrinter();
        if (paperCode == paper::Default)
            paperCode = p.paperSize;
        if (orient == orientation::Default)
            orient = p.orientation;
    }
    PageSetup ps;
    switch (paperCode) {
    case paper::A5:
        ps.widthTwips = 8391;
        ps.heightTwips = 11906;
        break;
    case paper::DL:
        ps.widthTwips = 6236;
        ps.heightTwips = 12472;
        break;
    default:
        ps.widthTwips = 11906;
        ps.heightTwips = 16838;
        break;
    }
    // The table above is in portrait, so landscape swaps the sides: A5 becomes 11906 by 8391. The
    // margins are not turned with the paper: left stays left.
    if (orient == orientation::Landscape)
        std::swap(ps.widthTwips, ps.heightTwips);
    ps.left = d_->marginLeft;
    ps.top = d_->marginTop;
    ps.right = d_->marginRight;
    ps.bottom = d_->marginBottom;
    return ps;
}

void Report::run() {
    if (!d_->ran)
        runReport(*this);
}

// The preview pages back and forth through them: they are laid out once and
// kept, until the next change.
const std::vector<Page>& Report::pages() {
    run();
    if (!d_->pagesKept) {
        // Gathered in a local list first: if the layout throws midway, pagesKept stays false and
        // no half-filled list is taken for the whole report.
        std::vector<Page> kept;
        eachPage(*this, [&](const Page& p) { kept.push_back(p); });
        d_->pages = std::move(kept);
        d_->pagesKept = true;
    }
    return d_->pages;
}

int Report::pageCount() {
    return pageNumbers(*this).total();
}

int Report::recordCount() {
    run();
    return d_->recordCount;
}

ExportOptions& Report::exportOptions() {
    return d_->exportOptions;
}

void Report::exportReport(bool promptUser) {
    Q_UNUSED(promptUser); // never prompts: the caller chose the file
    const ExportOptions& o = d_->exportOptions;
    // The options are checked before run(), so a missing destination or file name fails at once
    // and not after the data has been read.
    if (o.destinationType != DestinationDiskFile)
        throw ReportError(
            rerr::ExportFailed,
            QStringLiteral("Report file %1: the export has no destination").arg(d_->file));
    if (o.diskFileName.trimmed().isEmpty())
        throw ReportError(
            rerr::ExportFailed,
            QStringLiteral("Report file %1: the export has no file name").arg(d_->file));
    run();
    switch (o.formatType) {
    case exportformat::Word:
    case exportformat::RichText:
        writeRtf(*this, o.diskFileName);
        break;
    case exportformat::Csv:
        writeCsv(*this, o.diskFileName);
        break;
    case exportformat::Text:
        writeText(*this, o.diskFileName);
        break;
    case exportformat::Html:
        // HTML prefers its own file name. The disk file name must be filled in even then, because
        // the check above comes first.
        writeHtml(*this, o.htmlFileName.isEmpty() ? o.diskFileName : o.htmlFileName);
        break;
    case exportformat::Excel:
        writeXlsx(*this, o.diskFileName);
        break;
    default:
        writePdf(*this, o.diskFileName);
        break;
    }
}

int Report::alertCount() const {
    return int(d_->alerts.size());
}
Alert& Report::alert(int number) {
    return itemAt(d_->alerts, number, "alert");
}

QString Report::missingCharacters() {
    run();
    // Gathered as the pages were laid out (MissingLetters): an output or
    // the preview has laid them out by now. Only where none did are they
    // laid out, once, and kept for the output after (eachPage).
    const auto none = [](const Page&) {};
    if (!d_->missing->gathered())
        eachPage(*this, none, false);
    return d_->missing->letters();
}

void Report::paintPage(QPainter& painter, int pageIndex, double scale) {
    const auto& ps = pages();
    // An index outside the report paints nothing and raises no error, unlike the accessors that
    // count from 1.
    if (pageIndex < 0 || pageIndex >= int(ps.size()))
        return;
    paintOn(*this, painter, ps[size_t(pageIndex)], scale);
}

// Items are placed in twips, so one scaling of the painter serves them all. It adds to the
// transform the caller has set, and save() and restore() give the caller its painter back
// unchanged.
void paintOn(Report& report, QPainter& painter, const Page& page, double scale) {
    Report::Impl& d = report.impl();
    painter.save();
    painter.scale(scale, scale);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    // Setting a font costs far more than drawing a run of text: only a new
    // font is set.
    const FontSpec* current = nullptr;
    // Made at the first painting and kept with the report, so later pages and repaints use the
    // same TextLayouts.
    if (!d.textLayouts)
        d.textLayouts = std::make_shared<TextLayouts>();
    TextLayouts& texts = *d.textLayouts;
    for (const PlacedItem& it : page.items) {
        switch (it.type) {
        case PlacedItem::Line:
            // The width is at least 1 because Qt draws a pen of width 0 one pixel wide whatever
            // the scale, so it would not grow with the page.
            painter.setPen(QPen(Qt::black, qMax(1, it.lineWidth)));
            // For a line, w and h are the distance to its other end: with h at 0 it is level, with
            // w at 0 upright.
            painter.drawLine(it.x, it.y, it.x + it.w, it.y + it.h);
            break;
        case PlacedItem::Box:
            painter.setPen(QPen(Qt::black, qMax(1, it.lineWidth)));
            // A brush left on the painter by the caller would fill the box and cover what was
            // painted before it.
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(it.x, it.y, it.w, it.h);
            break;
        case PlacedItem::Text: {
            if (it.text.isEmpty())
                break;
            // current points into page.items, which does not change during the loop. Being null at
            // first, it makes the first text set its font whatever the painter held before.
            if (!current || *current != it.font) {
                painter.setFont(qfont(it.font));
                current = &it.font;
            }
            painter.setPen(Qt::black);
            texts.draw(painter, QRect(it.x, it.y, qMax(it.w, 1), qMax(it.h, 1)), it.align, it.font,
                       withEmptyBoxes(it.font, it.text));
            break;
        }
        }
    }
    painter.restore();
}

// --- Application ----------------------------------------------------------------

Application::Application(DatabaseResolver resolver) : resolver_(std::move(resolver)) {}
Application::~Application() = default;

bool Application::canClose() const {
    return true;
}

std::unique_ptr<Report> Application::openReport(const QString& path) {
    // Report's constructor is private, so ReportFile, a friend, makes the object. It is owned from
    // here on: if load() throws, the partly filled report is freed.
    auto r = ReportFile::makeReport();
    ReportFile::load(*r, path, resolver_);
    return r;
}

} // namespace report
