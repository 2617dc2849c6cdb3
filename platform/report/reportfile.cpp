// Report files: UTF-8 JSON tagged "format": "brevalto-report" with a version.
// Every fault is refused with a message naming the file and the place in it.
#include "platform/report/formula.h"
#include "platform/report/model.h"
#include "platform/ui/savefile.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>

namespace report {

namespace {

// Turns a JSON report file into a filled Report and back. Loading first checks the file as a
// whole, then loadJson passes one JSON object through a fixed chain of readers, which fill the
// report's Impl; saving goes the other way through toJson, and saveAs adds the tag and version
// before writing. The readers take typed values through small helpers and report faults through
// bad, which throws ReportError. Subreports make both directions recursive: readObject leads back
// to loadJson, and writeObject back to toJson. Reader defaults and the keys the writer leaves out
// belong together, so a change on one side needs a look at the other.
const QString FormatTag = QStringLiteral("brevalto-report");

// Builds the message and throws, so code after a failed check can rely on the condition it tested.
// With an empty place the " at ..." part disappears; with "tables[1]" the text starts "Report file
// <path> at tables[1]: ".
[[noreturn]] void bad(const QString& path, const QString& place, const QString& what,
                      int number = rerr::BadFile) {
    QString where = place.isEmpty() ? QString() : QStringLiteral(" at %1").arg(place);
    // The three texts go into one arg call, which fills all the markers in a single pass, so a
    // "%1" or "%2" inside the path is not taken for a marker.
    throw ReportError(number, QStringLiteral("Report file %1%2: %3").arg(path, where, what));
}

// Reads an optional whole number. A missing key and an explicit null both give def, which is
// returned as it is, without a check against lo and hi; a value of another type, out of range or
// with a fraction is refused.
int intOf(const QJsonObject& o, const char* key, int def, const QString& path, const QString& place,
          int lo = -1000000, int hi = 1000000) {
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isUndefined() || v.isNull())
        return def;
    if (!v.isDouble())
        bad(path, place, QStringLiteral("\"%1\" must be a number").arg(QLatin1String(key)));
    const double d = v.toDouble();
    // JSON numbers arrive as doubles, so wholeness is tested by a round trip: 12.5 becomes 12 and
    // no longer matches. The range tests must come first, because they keep a huge value from ever
    // reaching the integer cast.
    if (d < lo || d > hi || d != double(qint64(d)))
        bad(path, place,
            QStringLiteral("\"%1\" must be a whole number from %2 to %3")
                .arg(QLatin1String(key))
                .arg(lo)
                .arg(hi));
    return int(d);
}

// Missing and null both give def, but an empty text that is present stays empty. Callers that need
// a non-empty name test for it themselves.
QString strOf(const QJsonObject& o, const char* key, const QString& path, const QString& place,
              const QString& def = {}) {
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isUndefined() || v.isNull())
        return def;
    if (!v.isString())
        bad(path, place, QStringLiteral("\"%1\" must be a text").arg(QLatin1String(key)));
    return v.toString();
}

bool boolOf(const QJsonObject& o, const char* key, bool def, const QString& path,
            const QString& place) {
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isUndefined() || v.isNull())
        return def;
    if (!v.isBool())
        bad(path, place, QStringLiteral("\"%1\" must be true or false").arg(QLatin1String(key)));
    return v.toBool();
}

// An absent or null list reads as an empty one, so optional lists such as "sort" or "alerts" need
// no special case; where a list is required, the caller checks isEmpty or the size afterwards.
QJsonArray arrOf(const QJsonObject& o, const char* key, const QString& path, const QString& place) {
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isUndefined() || v.isNull())
        return {};
    if (!v.isArray())
        bad(path, place, QStringLiteral("\"%1\" must be a list").arg(QLatin1String(key)));
    return v.toArray();
}

// Refuses an element that is not an object, instead of letting toObject turn it into an empty one
// whose missing keys would all quietly take their defaults.
QJsonObject objAt(const QJsonArray& a, int i, const QString& path, const QString& place) {
    if (!a.at(i).isObject())
        bad(path, place, QStringLiteral("an object is expected"));
    return a.at(i).toObject();
}

// A formula of the file must read; the message says where and what.
void checkFormula(const QString& text, const QString& path, const QString& place) {
    // The parse result is dropped here; the call is made for its exception alone, and the report
    // keeps the formula as text. The syntax error is turned into a ReportError numbered
    // FormulaError, so callers of load see a single exception type for it.
    try {
        formula::parse(text);
    } catch (const formula::FormulaSyntax& e) {
        bad(path, place,
            QStringLiteral("the formula \"%1\" does not read: %2 (at character %3)")
                .arg(text, e.message)
                .arg(e.position + 1),
            rerr::FormulaError);
    }
}

// The names must match those readObject compares with, since writeObject saves the alignment
// through this function. Left is the fallback on both sides.
const char* alignName(Align a) {
    return a == Align::Center ? "center" : (a == Align::Right ? "right" : "left");
}

} // namespace

// The caller owns the new report. It is still unfilled: readSubreport creates one here and passes
// it straight to loadJson.
std::unique_ptr<Report> ReportFile::makeReport() {
    return std::unique_ptr<Report>(new Report());
}

// Checks run from cheap to costly, and each relies on the one before it: presence, opening, size,
// content, JSON syntax, tag, version. Only when all have passed does loadJson touch the report, so
// a file refused up to that point leaves the report unchanged.
void ReportFile::load(Report& report, const QString& path, const DatabaseResolver& resolver) {
    QFile f(path);
    // Tested apart from open so that a missing file gets its own wording; both cases carry the
    // number FileNotFound.
    if (!QFileInfo::exists(path))
        bad(path, {}, QStringLiteral("the file does not exist"), rerr::FileNotFound);
    if (!f.open(QIODevice::ReadOnly))
        bad(path, {}, QStringLiteral("the file cannot be read (%1)").arg(f.errorString()),
            rerr::FileNotFound);
    // The limit is 64 MiB and is tested before readAll, so an oversized file is never pulled into
    // memory. A file of exactly that size still passes.
    if (f.size() > 64 * 1024 * 1024)
        bad(path, {}, QStringLiteral("the file is too large to be a report"));
    const QByteArray bytes = f.readAll();
    // A file of nothing but white space counts as empty and gets this plain message rather than a
    // JSON syntax error.
    if (bytes.trimmed().isEmpty())
        bad(path, {}, QStringLiteral("the file is empty"));
    QJsonParseError pe;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &pe);
    if (pe.error != QJsonParseError::NoError) {
        const int line = int(bytes.left(pe.offset).count('\n')) + 1;
        bad(path, QStringLiteral("line %1").arg(line),
            QStringLiteral("not a report file of this program (%1)").arg(pe.errorString()));
    }
    if (!doc.isObject())
        bad(path, {}, QStringLiteral("not a report file of this program"));
    const QJsonObject json = doc.object();
    // A tag that is missing or not a text turns into an empty string here, so it is refused just
    // like a wrong one.
    if (json.value(QLatin1String("format")).toString() != FormatTag)
        bad(path, {},
            QStringLiteral("not a report file of this program (no \"format\": \"%1\")")
                .arg(FormatTag));
    // The default 0 lies below the lowest valid version, so a file without the key fails the next
    // test. Older versions down to 1 pass through the same readers as the current one.
    const int version = intOf(json, "version", 0, path, {}, 0, 1000000);
    if (version < 1)
        bad(path, {}, QStringLiteral("the file has no valid version"));
    // Newer files are refused under a number of their own, NewerVersion, so a caller can tell them
    // from damaged ones.
    if (version > FormatVersion)
        bad(path, {},
            QStringLiteral("the file was written by a newer version of the program (file "
                           "version %1, this program reads version %2)")
                .arg(version)
                .arg(FormatVersion),
            rerr::NewerVersion);
    loadJson(report, json, path, {}, resolver);
}

// Where in the file a reader stands: the file, and the place of the
// report in it ("" for the main report, the subreport's path otherwise).
struct ReportFile::Where {
    // These are references, not copies, so both strings must outlive the Where. That holds for the
    // one built in loadJson, as it lives no longer than that call's arguments.
    const QString& path;
    const QString& report;
    // Puts the report's own place before a local one: "tables[0]" stays so in the main report and
    // becomes "areas[4].sections[0].objects[2].report.tables[0]" inside a subreport.
    QString at(const QString& s) const {
        return report.isEmpty() ? s : report + QLatin1Char('.') + s;
    }
};

// Fills one report, main or nested, from its JSON object. The readers append to the lists in Impl,
// so the report must be freshly made. They also fill it in place: after an exception it holds
// whatever was read up to the fault.
void ReportFile::loadJson(Report& report, const QJsonObject& json, const QString& path,
                          const QString& placeIn, const DatabaseResolver& resolver) {
    Report::Impl& d = *report.d_;
    d.file = path;
    d.resolver = resolver;
    const Where w{path, placeIn};

    // Each top-level key that a reader handles must be listed here. Keys outside the list are kept
    // in extra, and toJson starts from them, so entries this program does not know survive a load
    // and save.
    static const QStringList known = {
        "format",         "version",   "title",     "paper",    "orientation",
        "margins",        "printer",   "tables",    "from",     "recordSelection",
        "groupSelection", "formulas",  "groups",    "sort",     "areas",
        "alerts",         "savedData", "dateOrder", "dateSep1", "dateSep2"};
    for (auto it = json.begin(); it != json.end(); ++it)
        if (!known.contains(it.key()))
            d.extra.insert(it.key(), it.value());

    readPage(d, json, w);
    readTables(d, json, w, resolver);
    readFormulas(d, json, w);
    // Must run before readAreas, which derives the number and order of the expected areas from the
    // groups.
    readGroups(d, json, w);
    readAreas(d, json, w, resolver);
    readAlerts(d, json, w);
    readSavedData(d, json, w);
}

void ReportFile::readPage(Report::Impl& d, const QJsonObject& json, const Where& w) {
    const QString& path = w.path;
    d.title = strOf(json, "title", path, w.report);
    d.paper = intOf(json, "paper", paper::Default, path, w.report, 0, 1000);
    d.orient = intOf(json, "orientation", orientation::Default, path, w.report, 0, 1000);
    d.printer = strOf(json, "printer", path, w.report);
    // A missing order gives -1, meaning not stated; writePage leaves the date layout out of the
    // file for a negative value. Stated orders are 0 to 2.
    d.dateOrder = intOf(json, "dateOrder", -1, path, w.report, -1, 2);
    d.dateSep1 = strOf(json, "dateSep1", path, w.report, QStringLiteral(" "));
    d.dateSep2 = strOf(json, "dateSep2", path, w.report, QStringLiteral(" "));
    // Without the key the margins already in Impl stay as they are. With it, a side that is left
    // out becomes 720.
    if (json.contains(QLatin1String("margins"))) {
        const QJsonObject m = json.value(QLatin1String("margins")).toObject();
        const QString pl = w.at(QStringLiteral("margins"));
        d.marginLeft = intOf(m, "left", 720, path, pl, 0, 5000);
        d.marginTop = intOf(m, "top", 720, path, pl, 0, 5000);
        d.marginRight = intOf(m, "right", 720, path, pl, 0, 5000);
        d.marginBottom = intOf(m, "bottom", 720, path, pl, 0, 5000);
    }
}

// Reads the tables and the text that joins them. At least one table is required, and each one gets
// the resolver and the path of the report file, neither of which is written back by writeQuery.
void ReportFile::readTables(Report::Impl& d, const QJsonObject& json, const Where& w,
                            const DatabaseResolver& resolver) {
    const QString& path = w.path;
    const QJsonArray tables = arrOf(json, "tables", path, w.report);
    if (tables.isEmpty())
        bad(path, w.at(QStringLiteral("tables")), QStringLiteral("the report names no table"));
    for (int i = 0; i < tables.size(); ++i) {
        const QString pl = w.at(QStringLiteral("tables[%1]").arg(i));
        const QJsonObject t = objAt(tables, i, path, pl);
        DatabaseTable table;
        table.name_ = strOf(t, "name", path, pl);
        // The alias falls back to the table's name, so two entries for the same table need
        // different aliases to pass the check below.
        table.alias_ = strOf(t, "alias", path, pl, table.name_);
        table.location_ = strOf(t, "location", path, pl);
        table.resolver_ = resolver;
        table.file_ = path;
        if (table.name_.trimmed().isEmpty())
            bad(path, pl, QStringLiteral("the table has no name"));
        // Aliases must be unique within a report regardless of case: "Orders" and "orders" clash.
        // The table is compared before it is added, so it never meets itself.
        for (const DatabaseTable& other : d.tables)
            if (other.alias_.compare(table.alias_, Qt::CaseInsensitive) == 0)
                bad(path, pl, QStringLiteral("the table %1 is named twice").arg(table.alias_));
        d.tables.push_back(table);
    }
    d.from = strOf(json, "from", path, w.report);
    // A single table needs no join text, and writeQuery then leaves the key out; from two tables
    // on, the text is required.
    if (d.from.trimmed().isEmpty() && d.tables.size() > 1)
        bad(path, w.at(QStringLiteral("from")),
            QStringLiteral("a report over several tables must say how they are joined"));
}

void ReportFile::readFormulas(Report::Impl& d, const QJsonObject& json, const Where& w) {
    const QString& path = w.path;
    d.recordSelection = strOf(json, "recordSelection", path, w.report);
    // Formulas are parsed while loading, so a syntax error is reported with its place in the file
    // instead of turning up when the report is run.
    checkFormula(d.recordSelection, path, w.at(QStringLiteral("recordSelection")));
    d.groupSelection = strOf(json, "groupSelection", path, w.report);
    checkFormula(d.groupSelection, path, w.at(QStringLiteral("groupSelection")));

    const QJsonArray formulas = arrOf(json, "formulas", path, w.report);
    for (int i = 0; i < formulas.size(); ++i) {
        const QString pl = w.at(QStringLiteral("formulas[%1]").arg(i));
        const QJsonObject f = objAt(formulas, i, path, pl);
        FormulaField ff;
        const QString name = strOf(f, "name", path, pl).trimmed();
        if (name.isEmpty())
            bad(path, pl, QStringLiteral("the formula has no name"));
        // The file holds the bare name and memory holds the decorated one: "Total" becomes
        // "{@Total}". writeQuery strips exactly these three characters again, so both places must
        // change together.
        ff.name_ = QStringLiteral("{@%1}").arg(name);
        ff.text_ = strOf(f, "text", path, pl);
        checkFormula(ff.text_, path, pl);
        d.formulas.push_back(ff);
    }
}

void ReportFile::readGroups(Report::Impl& d, const QJsonObject& json, const Where& w) {
    const QString& path = w.path;
    const QJsonArray groups = arrOf(json, "groups", path, w.report);
    for (int i = 0; i < groups.size(); ++i) {
        const QString pl = w.at(QStringLiteral("groups[%1]").arg(i));
        const QJsonObject g = objAt(groups, i, path, pl);
        Group group;
        group.key = strOf(g, "key", path, pl);
        if (group.key.trimmed().isEmpty())
            bad(path, pl, QStringLiteral("the group has no key"));
        checkFormula(group.key, path, pl);
        // The key may hold one formula as a text or several as a list. Both end up in the same
        // string list, and an absent key goes through the text branch as an empty entry.
        if (g.value(QLatin1String("sortBy")).isArray()) {
            const QJsonArray by = arrOf(g, "sortBy", path, pl);
            for (int k = 0; k < by.size(); ++k) {
                if (!by.at(k).isString())
                    bad(path, pl + QStringLiteral(".sortBy[%1]").arg(k),
                        QStringLiteral("a formula's text is expected"));
                group.sortBy << by.at(k).toString();
            }
        } else {
            group.sortBy << strOf(g, "sortBy", path, pl);
        }
        // Drops blank entries, including the one an absent key has just added, so an empty list
        // means that no sort formula was given. It has to happen before the formulas are checked.
        group.sortBy.removeIf([](const QString& by) { return by.trimmed().isEmpty(); });
        for (const QString& by : std::as_const(group.sortBy))
            checkFormula(by, path, pl);
        group.descending = boolOf(g, "descending", false, path, pl);
        group.newPageBefore = boolOf(g, "newPageBefore", false, path, pl);
        // Unlike the other switches of a group, this one is on when the file does not mention it.
        group.repeatHeader = boolOf(g, "repeatHeader", true, path, pl);
        group.resetPageNumber = boolOf(g, "resetPageNumber", false, path, pl);
        d.groups.push_back(group);
    }
    const QJsonArray sorts = arrOf(json, "sort", path, w.report);
    for (int i = 0; i < sorts.size(); ++i) {
        const QString pl = w.at(QStringLiteral("sort[%1]").arg(i));
        const QJsonObject s = objAt(sorts, i, path, pl);
        SortField sf;
        sf.field = strOf(s, "field", path, pl);
        checkFormula(sf.field, path, pl);
        sf.descending = boolOf(s, "descending", false, path, pl);
        d.sorts.push_back(sf);
    }
}

void ReportFile::readAreas(Report::Impl& d, const QJsonObject& json, const Where& w,
                           const DatabaseResolver& resolver) {
    const QString& path = w.path;
    // Areas in the engine's order: report header, page header, the group
    // headers outermost first, details, the group footers innermost first,
    // page footer, report footer.
    std::vector<std::pair<int, int>> expected{{area::ReportHeader, -1}, {area::PageHeader, -1}};
    for (int g = 0; g < int(d.groups.size()); ++g)
        expected.push_back({area::GroupHeader, g});
    expected.push_back({area::Details, -1});
    for (int g = int(d.groups.size()) - 1; g >= 0; --g)
        expected.push_back({area::GroupFooter, g});
    expected.push_back({area::PageFooter, -1});
    expected.push_back({area::ReportFooter, -1});

    const QJsonArray areas = arrOf(json, "areas", path, w.report);
    // The equal size is what makes indexing expected with i valid in the loop below, so this test
    // must stay ahead of it.
    if (areas.size() != int(expected.size()))
        bad(path, w.at(QStringLiteral("areas")),
            QStringLiteral("the report must have %1 areas (report and page header, a header and "
                           "footer per group, details, page and report footer), not %2")
                .arg(expected.size())
                .arg(areas.size()));
    for (int i = 0; i < areas.size(); ++i) {
        const QString pl = w.at(QStringLiteral("areas[%1]").arg(i));
        const QJsonObject a = objAt(areas, i, path, pl);
        Area ar;
        ar.kind_ = intOf(a, "kind", 0, path, pl, 0, 100);
        // The kind in the file serves only as a check; the position decides what an area is.
        if (ar.kind_ != expected[size_t(i)].first)
            bad(path, pl,
                QStringLiteral("area kind %1 stands where kind %2 belongs")
                    .arg(ar.kind_)
                    .arg(expected[size_t(i)].first));
        // The group number comes from the expected list, not from the file. That is why writeAreas
        // saves none and must keep the areas in order.
        ar.group_ = expected[size_t(i)].second;
        ar.suppress_ = boolOf(a, "suppress", false, path, pl);
        const QJsonArray sections = arrOf(a, "sections", path, pl);
        // Each area must have at least one section, though a section may have no objects.
        if (sections.isEmpty())
            bad(path, pl, QStringLiteral("the area has no section"));
        for (int s = 0; s < sections.size(); ++s) {
            const QString ps = pl + QStringLiteral(".sections[%1]").arg(s);
            const QJsonObject so = objAt(sections, s, path, ps);
            Section sec;
            sec.height_ = intOf(so, "height", 0, path, ps, 0, 30000);
            sec.suppress_ = boolOf(so, "suppress", false, path, ps);
            sec.keepTogether_ = boolOf(so, "keepTogether", true, path, ps);
            const QJsonArray objects = arrOf(so, "objects", path, ps);
            for (int o = 0; o < objects.size(); ++o) {
                const QString po = ps + QStringLiteral(".objects[%1]").arg(o);
                sec.objects_.push_back(readObject(objAt(objects, o, path, po), path, po, resolver));
            }
            ar.sections_.push_back(std::move(sec));
        }
        d.areas.push_back(std::move(ar));
    }
}

// Reads one object of a section. The same keys are read for each kind, with defaults for the
// absent ones; only the last part depends on the kind, where a field must name its source and a
// subreport is loaded recursively.
ReportObject ReportFile::readObject(const QJsonObject& oo, const QString& path, const QString& po,
                                    const DatabaseResolver& resolver) {
    ReportObject obj;
    ReportObject::Data& od = *obj.d_;
    obj.kind_ = intOf(oo, "kind", 0, path, po, 0, 100);
    // The kinds are taken as one unbroken run of numbers from Field to Subreport. A new kind
    // outside that run would be refused here.
    if (obj.kind_ < kind::Field || obj.kind_ > kind::Subreport)
        bad(path, po, QStringLiteral("unknown object kind %1").arg(obj.kind_));
    obj.name_ = strOf(oo, "name", path, po);
    od.x = intOf(oo, "x", 0, path, po, 0, 30000);
    od.y = intOf(oo, "y", 0, path, po, 0, 30000);
    od.w = intOf(oo, "w", 0, path, po, 0, 30000);
    od.h = intOf(oo, "h", 0, path, po, 0, 30000);
    // Without an end point a line runs level from the left edge to the right: x 100, y 50 and w
    // 400 give x2 500 and y2 50. So x, y and w must be read first.
    od.x2 = intOf(oo, "x2", od.x + od.w, path, po, 0, 30000);
    od.y2 = intOf(oo, "y2", od.y, path, po, 0, 30000);
    od.lineWidth = intOf(oo, "lineWidth", 20, path, po, 0, 500);
    od.text = strOf(oo, "text", path, po);
    od.field = strOf(oo, "field", path, po);
    od.canGrow = boolOf(oo, "canGrow", false, path, po);
    od.fit = boolOf(oo, "fit", false, path, po);
    od.suppress = boolOf(oo, "suppress", false, path, po);
    const QString printOn = strOf(oo, "printOn", path, po, QStringLiteral("always"));
    static const QStringList printOns = {"always", "first", "continued"};
    // The position in the list is the stored code: 0 always, 1 first, 2 continued. writeObject
    // tests for 1 and 2, so the order of the list must not change. An unknown word gives -1 and is
    // refused below.
    od.printOn = int(printOns.indexOf(printOn));
    if (od.printOn < 0)
        bad(path, po, QStringLiteral("\"printOn\" must be \"always\", \"first\" or \"continued\""));
    const QString al = strOf(oo, "align", path, po, QStringLiteral("left"));
    // Any text other than "right" and "center" reads as left.
    od.align = al == QLatin1String("right")
                   ? Align::Right
                   : (al == QLatin1String("center") ? Align::Center : Align::Left);
    if (oo.contains(QLatin1String("font"))) {
        const QJsonObject fo = oo.value(QLatin1String("font")).toObject();
        // The family already in the object serves as the default, so a font entry without one
        // keeps it.
        od.font.family = strOf(fo, "family", path, po, od.font.family);
        // Read directly as a double because sizes may have fractions, such as 10.5. A size that is
        // missing or not a number becomes 10.
        od.font.points = fo.value(QLatin1String("size")).toDouble(10);
        if (od.font.points < 1 || od.font.points > 200)
            bad(path, po, QStringLiteral("the font size must be from 1 to 200"));
        od.font.bold = boolOf(fo, "bold", false, path, po);
        od.font.italic = boolOf(fo, "italic", false, path, po);
    }
    if (oo.contains(QLatin1String("format"))) {
        const QJsonObject fo = oo.value(QLatin1String("format")).toObject();
        // -1 stands for no number of decimals given; stated values run from 0 to 10. maxDecimals
        // works alike, and the writer leaves it out when negative.
        od.format.decimals = intOf(fo, "decimals", -1, path, po, -1, 10);
        od.format.maxDecimals = intOf(fo, "maxDecimals", -1, path, po, -1, 10);
        od.format.thousands = boolOf(fo, "thousands", false, path, po);
        od.format.money = boolOf(fo, "money", false, path, po);
        od.format.prefix = strOf(fo, "prefix", path, po);
        od.format.dateFormat = strOf(fo, "month", path, po, QStringLiteral("mmm"));
    }
    // Records whether the file gave any part of the date layout. The values read below fall back
    // to defaults, so afterwards they could not show the difference, and writeObject needs it.
    obj.dateLayoutStated_ = oo.contains(QLatin1String("dateOrder")) ||
                            oo.contains(QLatin1String("dateSep1")) ||
                            oo.contains(QLatin1String("dateSep2"));
    obj.dateOrder_ = intOf(oo, "dateOrder", 1, path, po, 0, 2);
    obj.dateSep1_ = strOf(oo, "dateSep1", path, po, QStringLiteral(" "));
    obj.dateSep2_ = strOf(oo, "dateSep2", path, po, QStringLiteral(" "));
    obj.timeSep_ = strOf(oo, "timeSep", path, po, QStringLiteral(":"));
    if (obj.kind_ == kind::Field) {
        if (od.field.trimmed().isEmpty())
            bad(path, po, QStringLiteral("the field object names no field"));
        static const QStringList specials = {"pagenumber", "totalpagecount", "pagenofm",
                                             "printdate"};
        // These four words name special fields rather than formulas, so they skip the parser. The
        // comparison ignores case and outer blanks, while od.field keeps the text as written.
        if (!specials.contains(od.field.trimmed().toLower()))
            checkFormula(od.field, path, po);
    }
    if (obj.kind_ == kind::Subreport)
        readSubreport(obj, oo, path, po, resolver);
    return obj;
}

// Loads the nested report into an object of its own, then the links that tie it to the outer
// report. The nested JSON goes through loadJson and not load, so it needs no tag or version, but
// it must meet every other rule, such as naming a table.
void ReportFile::readSubreport(ReportObject& obj, const QJsonObject& oo, const QString& path,
                               const QString& po, const DatabaseResolver& resolver) {
    ReportObject::Data& od = *obj.d_;
    const QJsonObject so = oo.value(QLatin1String("subreport")).toObject();
    if (so.isEmpty())
        bad(path, po, QStringLiteral("the subreport object holds no report"));
    obj.subreportName_ = strOf(so, "name", path, po);
    if (obj.subreportName_.isEmpty())
        bad(path, po, QStringLiteral("the subreport has no name"));
    od.subreport = makeReport();
    const QJsonObject inner = so.value(QLatin1String("report")).toObject();
    // The place passed on ends in ".report", so faults inside the nested report are located from
    // the top of the file.
    loadJson(*od.subreport, inner, path, po + QStringLiteral(".report"), resolver);
    Report::Impl& sub = *od.subreport->d_;
    // An untitled subreport takes the object's name as its title. This has to wait until loadJson
    // has set the title from the file.
    if (sub.title.isEmpty())
        sub.title = obj.subreportName_;
    const QJsonArray links = arrOf(so, "links", path, po);
    for (int l = 0; l < links.size(); ++l) {
        const QJsonArray pair = links.at(l).toArray();
        // An element that is not a list becomes an empty one in toArray, so the size test refuses
        // it too. Both entries must be texts and are then checked as formulas.
        if (pair.size() != 2 || !pair.at(0).isString() || !pair.at(1).isString())
            bad(path, po + QStringLiteral(".links[%1]").arg(l),
                QStringLiteral("a link is a pair of field names"));
        checkFormula(pair.at(0).toString(), path, po);
        checkFormula(pair.at(1).toString(), path, po);
        od.links.emplace_back(pair.at(0).toString(), pair.at(1).toString());
    }
}

void ReportFile::readAlerts(Report::Impl& d, const QJsonObject& json, const Where& w) {
    const QString& path = w.path;
    const QJsonArray alerts = arrOf(json, "alerts", path, w.report);
    for (int i = 0; i < alerts.size(); ++i) {
        const QString pl = w.at(QStringLiteral("alerts[%1]").arg(i));
        const QJsonObject a = objAt(alerts, i, path, pl);
        Alert al;
        al.name_ = strOf(a, "name", path, pl);
        al.condition_ = strOf(a, "condition", path, pl);
        checkFormula(al.condition_, path, pl);
        al.message_ = strOf(a, "message", path, pl);
        d.alerts.push_back(al);
    }
}

// Restores the rows stored with the report. Without the key d.saved is left unset, and toJson then
// writes no such entry.
void ReportFile::readSavedData(Report::Impl& d, const QJsonObject& json, const Where& w) {
    if (!json.contains(QLatin1String("savedData")))
        return;
    const QString& path = w.path;
    const QString pl = w.at(QStringLiteral("savedData"));
    const QJsonObject s = json.value(QLatin1String("savedData")).toObject();
    SavedData sd;
    const QJsonArray cols = arrOf(s, "columns", path, pl);
    const QJsonArray types = arrOf(s, "types", path, pl);
    for (const auto& c : cols)
        sd.columns << c.toString().toLower();
    const QJsonArray rows = arrOf(s, "rows", path, pl);
    for (int r = 0; r < rows.size(); ++r) {
        const QJsonArray row = rows.at(r).toArray();
        // The equal size keeps values and columns paired by position. A row that is not a list
        // counts as empty and fails here when there are columns.
        if (row.size() != cols.size())
            bad(path, pl + QStringLiteral(".rows[%1]").arg(r),
                QStringLiteral("a saved row must hold one value per column"));
        std::vector<formula::FValue> vals;
        vals.reserve(size_t(row.size()));
        for (int c = 0; c < row.size(); ++c) {
            const QJsonValue v = row.at(c);
            // JSON has no date type, so dates are stored as ISO texts and the column's type tells
            // them from plain texts. This branch must precede the general text branch. A null in a
            // date column is not a string and ends in the last branch as a default value.
            if (types.at(c).toString() == QLatin1String("date") && v.isString())
                vals.push_back(
                    formula::FValue::fromDate(QDate::fromString(v.toString(), Qt::ISODate)));
            else if (v.isBool())
                vals.push_back(formula::FValue::boolean(v.toBool()));
            else if (v.isDouble())
                vals.push_back(formula::FValue::number(v.toDouble()));
            else if (v.isString())
                vals.push_back(formula::FValue::str(v.toString()));
            else
                vals.emplace_back();
        }
        sd.addRow(vals);
    }
    // The rows are moved into a shared constant object, so holders of the pointer can share them
    // without being able to change them.
    d.saved = std::make_shared<const SavedData>(std::move(sd));
}

// Builds the JSON of one report, main or nested. It sets no tag or version; saveAs adds those to
// the outermost object alone.
QJsonObject ReportFile::toJson(const Report& report) {
    const Report::Impl& d = *report.d_;
    // The unknown keys go in first, so that whatever the program writes itself wins over them.
    QJsonObject j = d.extra;
    writePage(d, j);
    writeQuery(d, j);
    j[QStringLiteral("areas")] = writeAreas(d);
    QJsonArray alerts;
    for (const Alert& a : d.alerts)
        alerts.append(
            QJsonObject{{"name", a.name_}, {"condition", a.condition_}, {"message", a.message_}});
    j[QStringLiteral("alerts")] = alerts;
    if (d.saved)
        j[QStringLiteral("savedData")] = writeSavedData(*d.saved);
    return j;
}

void ReportFile::writePage(const Report::Impl& d, QJsonObject& j) {
    j[QStringLiteral("title")] = d.title;
    j[QStringLiteral("paper")] = d.paper;
    j[QStringLiteral("orientation")] = d.orient;
    j[QStringLiteral("printer")] = d.printer;
    // A negative order means that the report states no date layout. Leaving the keys out keeps it
    // unstated on the next load.
    if (d.dateOrder >= 0) {
        j[QStringLiteral("dateOrder")] = d.dateOrder;
        j[QStringLiteral("dateSep1")] = d.dateSep1;
        j[QStringLiteral("dateSep2")] = d.dateSep2;
    }
    j[QStringLiteral("margins")] = QJsonObject{{"left", d.marginLeft},
                                               {"top", d.marginTop},
                                               {"right", d.marginRight},
                                               {"bottom", d.marginBottom}};
}

void ReportFile::writeQuery(const Report::Impl& d, QJsonObject& j) {
    QJsonArray tables;
    for (const DatabaseTable& t : d.tables)
        tables.append(
            QJsonObject{{"alias", t.alias_}, {"name", t.name_}, {"location", t.location_}});
    j[QStringLiteral("tables")] = tables;
    if (!d.from.isEmpty())
        j[QStringLiteral("from")] = d.from;
    j[QStringLiteral("recordSelection")] = d.recordSelection;
    j[QStringLiteral("groupSelection")] = d.groupSelection;
    QJsonArray formulas;
    for (const FormulaField& f : d.formulas)
        formulas.append(
            QJsonObject{{"name", f.name_.mid(2, f.name_.size() - 3)}, {"text", f.text_}});
    j[QStringLiteral("formulas")] = formulas;
    QJsonArray groups;
    for (const Group& g : d.groups) {
        QJsonObject group{{"key", g.key},
                          {"descending", g.descending},
                          {"newPageBefore", g.newPageBefore},
                          {"repeatHeader", g.repeatHeader},
                          {"resetPageNumber", g.resetPageNumber}};
        // One sort formula is written as a plain text, several as a list, none not at all;
        // readGroups accepts all three forms.
        if (g.sortBy.size() == 1)
            group[QStringLiteral("sortBy")] = g.sortBy.first();
        else if (!g.sortBy.isEmpty())
            group[QStringLiteral("sortBy")] = QJsonArray::fromStringList(g.sortBy);
        groups.append(group);
    }
    j[QStringLiteral("groups")] = groups;
    QJsonArray sorts;
    for (const SortField& s : d.sorts)
        sorts.append(QJsonObject{{"field", s.field}, {"descending", s.descending}});
    j[QStringLiteral("sort")] = sorts;
}

// Writes the areas in the order they are held, which must be the order readAreas expects, because
// the group of an area is recovered from its position.
QJsonArray ReportFile::writeAreas(const Report::Impl& d) {
    QJsonArray areas;
    for (const Area& a : d.areas) {
        QJsonArray sections;
        for (const Section& s : a.sections_) {
            QJsonArray objects;
            for (const ReportObject& o : s.objects_)
                objects.append(writeObject(o));
            sections.append(QJsonObject{{"height", s.height_},
                                        {"suppress", s.suppress_},
                                        {"keepTogether", s.keepTogether_},
                                        {"objects", objects}});
        }
        areas.append(
            QJsonObject{{"kind", a.kind_}, {"suppress", a.suppress_}, {"sections", sections}});
    }
    return areas;
}

// Writes an object compactly: values equal to the reader's defaults, such as empty texts and
// switches that are off, are mostly left out. If a default in readObject changes, files that omit
// the key change their meaning.
QJsonObject ReportFile::writeObject(const ReportObject& o) {
    const ReportObject::Data& od = *o.d_;
    QJsonObject oo{{"kind", o.kind_}, {"x", od.x}, {"y", od.y}, {"w", od.w}, {"h", od.h}};
    if (!o.name_.isEmpty())
        oo[QStringLiteral("name")] = o.name_;
    if (o.kind_ == kind::Line)
        oo[QStringLiteral("x2")] = od.x2, oo[QStringLiteral("y2")] = od.y2;
    if (o.kind_ == kind::Line || o.kind_ == kind::Box)
        oo[QStringLiteral("lineWidth")] = od.lineWidth;
    if (!od.text.isEmpty())
        oo[QStringLiteral("text")] = od.text;
    if (!od.field.isEmpty())
        oo[QStringLiteral("field")] = od.field;
    if (od.canGrow)
        oo[QStringLiteral("canGrow")] = true;
    if (od.fit)
        oo[QStringLiteral("fit")] = true;
    if (od.suppress)
        oo[QStringLiteral("suppress")] = true;
    if (od.printOn == 1)
        oo[QStringLiteral("printOn")] = QStringLiteral("first");
    else if (od.printOn == 2)
        oo[QStringLiteral("printOn")] = QStringLiteral("continued");
    oo[QStringLiteral("align")] = QLatin1String(alignName(od.align));
    oo[QStringLiteral("font")] = QJsonObject{{"family", od.font.family},
                                             {"size", od.font.points},
                                             {"bold", od.font.bold},
                                             {"italic", od.font.italic}};
    // Number format, date layout and time separator are saved for field objects alone; for other
    // kinds they are dropped and take the reader's defaults on the next load.
    if (o.kind_ == kind::Field) {
        QJsonObject format{{"decimals", od.format.decimals},
                           {"thousands", od.format.thousands},
                           {"prefix", od.format.prefix},
                           {"month", od.format.dateFormat}};
        if (od.format.maxDecimals >= 0)
            format[QStringLiteral("maxDecimals")] = od.format.maxDecimals;
        if (od.format.money)
            format[QStringLiteral("money")] = true;
        oo[QStringLiteral("format")] = format;
        // A layout left to the office's locale stays so in the copy.
        if (o.dateLayoutStated_) {
            oo[QStringLiteral("dateOrder")] = o.dateOrder_;
            oo[QStringLiteral("dateSep1")] = o.dateSep1_;
            oo[QStringLiteral("dateSep2")] = o.dateSep2_;
        }
        oo[QStringLiteral("timeSep")] = o.timeSep_;
    }
    // The second test guards a subreport object that holds no report, which would otherwise be
    // dereferenced. toJson then calls back into this function for the objects of the nested
    // report.
    if (o.kind_ == kind::Subreport && od.subreport) {
        QJsonArray links;
        for (const auto& [m, s2] : od.links)
            links.append(QJsonArray{m, s2});
        oo[QStringLiteral("subreport")] = QJsonObject{
            {"name", o.subreportName_}, {"report", toJson(*od.subreport)}, {"links", links}};
    }
    return oo;
}

// Works in two passes, because a column's type is written once for the column but can only be
// learned from its cells.
QJsonObject ReportFile::writeSavedData(const SavedData& sd) {
    QJsonArray cols, types, rows;
    for (const QString& c : sd.columns)
        cols.append(c);
    const size_t width = size_t(sd.columns.size());
    std::vector<bool> isDate(width, false);
    // One date cell is enough to mark the whole column as "date"; with no rows every column is
    // "value". readSavedData uses the mark to turn ISO texts back into dates.
    for (size_t row = 0; row < sd.rowCount(); ++row)
        for (size_t c = 0; c < width; ++c)
            if (sd.value(row, c).type == formula::FValue::Date)
                isDate[c] = true;
    for (bool b : isDate)
        types.append(b ? QStringLiteral("date") : QStringLiteral("value"));
    for (size_t row = 0; row < sd.rowCount(); ++row) {
        QJsonArray r;
        for (size_t c = 0; c < width; ++c) {
            const formula::FValue& v = sd.value(row, c);
            switch (v.type) {
            case formula::FValue::Date:
                r.append(v.date.toString(Qt::ISODate));
                break;
            case formula::FValue::Number:
                r.append(v.num);
                break;
            case formula::FValue::Text:
                r.append(v.text);
                break;
            case formula::FValue::Bool:
                r.append(v.b);
                break;
            default:
                // Other types are stored as null, which keeps the row at one entry per column, as
                // the reader demands.
                r.append(QJsonValue());
                break;
            }
        }
        rows.append(r);
    }
    return QJsonObject{{"columns", cols}, {"types", types}, {"rows", rows}};
}

// Writes the report to path in the one format supported; any other code is refused before anything
// is built or written.
void Report::saveAs(const QString& path, int formatCode) {
    if (formatCode != SaveAsCurrentFormat)
        throw ReportError(
            rerr::BadFile,
            QStringLiteral("Report %1: unknown save format %2").arg(path).arg(formatCode));
    QJsonObject j = ReportFile::toJson(*this);
    // Tag and version are set after toJson and on the outer object, where load looks for them. The
    // text must equal FormatTag, or load would refuse the saved file.
    j[QStringLiteral("format")] = QStringLiteral("brevalto-report");
    j[QStringLiteral("version")] = FormatVersion;
    try {
        ui::saveWholeFile(path, QJsonDocument(j).toJson(QJsonDocument::Indented));
    } catch (const ui::FileWriteError& e) {
        // Turns the file layer's exception into a ReportError numbered ExportFailed, keeping its
        // reason in the message, so callers handle a failed write like other report errors.
        throw ReportError(rerr::ExportFailed,
                          QStringLiteral("Report %1 cannot be written: %2").arg(path, e.reason()));
    }
}

} // namespace report
