// Running a report: its data read through the engine layer, the record
// selection, sorting and grouping, the group selection, formulas, alerts,
// and the layout of the printed sections into pages.
#include "platform/db/engine.h"
#include "platform/report/formula.h"
#include "platform/report/model.h"
#include "platform/report/selection.h"
#include "platform/report/textlayouts.h"

#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QLocale>

#include <algorithm>
#include <map>
#include <unordered_map>

namespace report {

using formula::fromDb;
using formula::FValue;
using formula::NodePtr;

namespace {

const QChar SpecialMark(0x1);

[[noreturn]] void fail(const Report& r, int number, const QString& what) {
    throw ReportError(number, QStringLiteral("Report file %1: %2").arg(reportLabel(r), what));
}

QString formulaKey(const QString& fullName) {
    // "{@Name}" -> "name"
    return fullName.mid(2, fullName.size() - 3).trimmed().toLower();
}

bool isSpecial(const QString& field) {
    static const QStringList specials = {"pagenumber", "totalpagecount", "pagenofm", "printdate"};
    return specials.contains(field.trimmed().toLower());
}

QString keyOf(const FValue& v) {
    return QString::number(int(v.type)) + QLatin1Char(':') +
           (v.type == FValue::Text ? v.text.toLower() : formula::toText(v));
}

// A sort key: texts in lower case, so that a sort lowers each text once
// rather than at every comparison.
FValue sortKey(FValue v) {
    if (v.type == FValue::Text)
        v.text = v.text.toLower();
    return v;
}

// What tells a sort key from another: its type and its exact value.
QString identityOf(const FValue& v) {
    switch (v.type) {
    case FValue::Text:
        return QLatin1Char('t') + v.text;
    case FValue::Date:
        return QLatin1Char('d') + QString::number(v.date.toJulianDay());
    case FValue::Bool:
        return v.b ? QStringLiteral("b1") : QStringLiteral("b0");
    case FValue::Number:
        return QLatin1Char('n') + QString::number(v.num, 'g', 17);
    default:
        return QString::number(int(v.type));
    }
}

// Compares two sort keys.
int cmpValues(const FValue& a, const FValue& b) {
    if (a.isNull() || b.isNull())
        return a.isNull() == b.isNull() ? 0 : (a.isNull() ? -1 : 1);
    if (a.type != b.type)
        return int(a.type) - int(b.type);
    switch (a.type) {
    case FValue::Text:
        // Most comparisons of a sort meet equal keys (rows of one group):
        // those need no collation.
        return a.text == b.text ? 0 : QString::localeAwareCompare(a.text, b.text);
    case FValue::Date:
        return a.date < b.date ? -1 : (a.date > b.date ? 1 : 0);
    case FValue::Bool:
        return int(a.b) - int(b.b);
    default:
        return a.num < b.num ? -1 : (a.num > b.num ? 1 : 0);
    }
}

// Everything one run of a report (or of a subreport) works with.
struct Run {
    Report* report = nullptr;
    Report::Impl* d = nullptr;
    QHash<QString, NodePtr> formulas; // by lower-case name
    // The rows read: shared with the report's saved data and with the parts
    // of a subreport, never copied.
    std::shared_ptr<const SavedData> data = std::make_shared<SavedData>();
    QHash<QString, int> index; // column by "alias.field"
    // The same by the text of a parsed field's name, which stays where it
    // is while the run holds its formulas: a lookup per field and row
    // without hashing the name.
    QHash<const QChar*, int> indexByName;
    // What of the record selection the query could not decide.
    NodePtr recordRest;
    std::vector<int> order; // kept rows in print order
    // Parsed formulas of objects, keyed by their text.
    QHash<QString, NodePtr> parsed;
    // Texts the caller needs besides the report's own (a subreport's side
    // of its links).
    QStringList extraTexts;
    // CurrentDate and PrintDate of the whole run: the clock read once.
    QDate today = QDate::currentDate();

    NodePtr parsedText(const QString& text) {
        auto it = parsed.find(text);
        if (it != parsed.end())
            return *it;
        NodePtr n;
        try {
            n = formula::parse(text);
        } catch (const formula::FormulaSyntax& e) {
            fail(*report, rerr::FormulaError,
                 QStringLiteral("the formula \"%1\" does not read: %2").arg(text, e.message));
        }
        parsed.insert(text, n);
        return n;
    }
};

class RowContext : public formula::Context {
public:
    RowContext(Run& run, int row, int begin, int end)
        : run_(run), row_(row), begin_(begin), end_(end) {}

    FValue field(const QString& ref) override {
        if (row_ < 0)
            return {};
        auto known = run_.indexByName.constFind(ref.constData());
        int c = known != run_.indexByName.constEnd() ? *known : -1;
        if (c < 0) {
            c = run_.index.value(ref, -1);
            if (c < 0)
                fail(*run_.report, rerr::UnknownField,
                     QStringLiteral("the field {%1} is not read by the report").arg(ref));
            if (!ref.isEmpty())
                run_.indexByName.insert(ref.constData(), c);
        }
        return run_.data->rows[size_t(row_)][size_t(c)];
    }
    FValue formula(const QString& name) override {
        auto it = run_.formulas.find(name);
        if (it == run_.formulas.end())
            fail(*run_.report, rerr::FormulaError,
                 QStringLiteral("the formula {@%1} is not in the report").arg(name));
        if (++depth_ > 50)
            throw formula::FormulaRuntime{
                QStringLiteral("The formula {@%1} refers to itself").arg(name)};
        FValue v = formula::evaluate(*it, *this);
        --depth_;
        return v;
    }
    FValue aggregate(bool sum, const NodePtr& expr) override {
        double total = 0;
        int count = 0;
        for (int i = begin_; i < end_; ++i) {
            RowContext inner(run_, run_.order[size_t(i)], begin_, end_);
            FValue v = formula::evaluate(expr, inner);
            if (v.isNull())
                continue;
            ++count;
            if (sum) {
                if (v.type != FValue::Number)
                    throw formula::FormulaRuntime{QStringLiteral("A number is required here")};
                total += v.num;
            }
        }
        return FValue::number(sum ? total : count);
    }
    QDate today() override { return run_.today; }

private:
    Run& run_;
    int row_;
    int begin_, end_; // positions in run_.order
    int depth_ = 0;
};

FValue evalIn(Run& run, const NodePtr& node, int row, int begin, int end, const QString& text) {
    RowContext cx(run, row, begin, end);
    try {
        return formula::evaluate(node, cx);
    } catch (const formula::FormulaRuntime& e) {
        fail(*run.report, rerr::FormulaError,
             QStringLiteral("the formula \"%1\" cannot be worked out: %2").arg(text, e.message));
    }
}

// The fields and formulas a text names, formulas followed into their own
// references.
void collect(Run& run, const QString& text, QStringList& fields, QStringList& seenFormulas) {
    if (text.trimmed().isEmpty() || isSpecial(text))
        return;
    QStringList f, fo;
    formula::references(run.parsedText(text), f, fo);
    for (const QString& x : f)
        if (!fields.contains(x))
            fields << x;
    for (const QString& name : fo) {
        if (seenFormulas.contains(name))
            continue;
        seenFormulas << name;
        auto it =
            std::find_if(run.d->formulas.begin(), run.d->formulas.end(),
                         [&](const FormulaField& ff) { return formulaKey(ff.name()) == name; });
        if (it == run.d->formulas.end())
            fail(*run.report, rerr::FormulaError,
                 QStringLiteral("the formula {@%1} is not in the report").arg(name));
        collect(run, it->text(), fields, seenFormulas);
    }
}

QStringList usedFields(Run& run) {
    QStringList fields, formulas;
    Report::Impl& d = *run.d;
    for (const QString& t : run.extraTexts)
        collect(run, t, fields, formulas);
    collect(run, d.recordSelection, fields, formulas);
    collect(run, d.groupSelection, fields, formulas);
    for (const Group& g : d.groups)
        collect(run, g.key, fields, formulas);
    for (const SortField& s : d.sorts)
        collect(run, s.field, fields, formulas);
    for (const Alert& a : d.alerts)
        collect(run, a.condition(), fields, formulas);
    for (const Area& a : d.areas)
        for (const Section& s : a.sections())
            for (const ReportObject& o : s.objects()) {
                if (o.kind() == kind::Field)
                    collect(run, o.data().field, fields, formulas);
                for (const auto& link : o.data().links)
                    collect(run, link.first, fields, formulas);
            }
    return fields;
}

// Reads the rows through the engine layer (or from the saved data).
void fetch(Run& run) {
    Report& r = *run.report;
    Report::Impl& d = *run.d;
    const QStringList fields = usedFields(run);
    for (const FormulaField& f : d.formulas)
        run.formulas.insert(formulaKey(f.name()), run.parsedText(f.text()));

    // Every field must name a table of the report.
    for (const QString& f : fields) {
        const QString alias = f.section(QLatin1Char('.'), 0, 0);
        const bool known =
            std::any_of(d.tables.begin(), d.tables.end(), [&](const DatabaseTable& t) {
                return t.alias().compare(alias, Qt::CaseInsensitive) == 0;
            });
        if (!known)
            fail(r, rerr::UnknownField,
                 QStringLiteral("the field {%1} names no table of the report").arg(f));
    }

    const NodePtr selection =
        d.recordSelection.trimmed().isEmpty() ? NodePtr() : run.parsedText(d.recordSelection);
    if (d.saved) {
        for (const QString& f : fields) {
            const int c = int(d.saved->columns.indexOf(f));
            if (c < 0)
                fail(r, rerr::UnknownField,
                     QStringLiteral("the saved data holds no field {%1}").arg(f));
        }
        run.data = d.saved;
        for (int i = 0; i < d.saved->columns.size(); ++i)
            run.index.insert(d.saved->columns[i], i);
        run.recordRest = selection;
        return;
    }

    // The tables: each pointed at an open database at run time, one database
    // for the report, each table and field present there.
    db::Database* database = nullptr;
    for (const DatabaseTable& t : d.tables) {
        if (!t.located())
            fail(r, rerr::NotLocated,
                 QStringLiteral("the table %1 has not been pointed at a database").arg(t.alias()));
        db::Database* tdb = d.resolver ? d.resolver(t.location()) : nullptr;
        if (!tdb)
            fail(r, rerr::NotLocated,
                 QStringLiteral("the database %1 of table %2 is not open")
                     .arg(t.location(), t.alias()));
        if (database && tdb != database)
            fail(r, rerr::NotLocated,
                 QStringLiteral("the tables of one report must read from one database"));
        database = tdb;
    }
    QHash<QString, QStringList> columnsOf; // alias (lower) -> field names (lower)
    // Of the tables proper (not stored queries): "alias.field" -> type, for
    // the record selection the query decides.
    QHash<QString, db::DataType> typeOf;
    try {
        const QStringList queries = database->queryDefNames();
        const std::vector<db::TableInfo> tableDefs = database->tableDefs();
        for (const DatabaseTable& t : d.tables) {
            QStringList cols;
            bool found = false;
            for (const db::TableInfo& ti : tableDefs) {
                if (ti.name.compare(t.name(), Qt::CaseInsensitive) == 0) {
                    found = true;
                    for (const db::FieldInfo& fi : ti.fields) {
                        cols << fi.name.toLower();
                        typeOf.insert(t.alias().toLower() + QLatin1Char('.') + fi.name.toLower(),
                                      fi.type);
                    }
                }
            }
            if (!found && queries.contains(t.name(), Qt::CaseInsensitive)) {
                found = true;
                auto rs = database->openRecordset(t.name(), db::RecordsetType::Snapshot);
                for (int i = 0; i < rs->fieldCount(); ++i)
                    cols << rs->fieldName(i).toLower();
            }
            if (!found)
                fail(r, rerr::UnknownTable,
                     QStringLiteral("the table %1 is not in the database %2")
                         .arg(t.name(), database->name()));
            columnsOf.insert(t.alias().toLower(), cols);
        }
    } catch (const db::EngineError& e) {
        fail(r, rerr::DataError,
             QStringLiteral("reading the tables failed: %1").arg(e.description()));
    }
    for (const QString& f : fields) {
        const QString alias = f.section(QLatin1Char('.'), 0, 0);
        const QString name = f.section(QLatin1Char('.'), 1);
        if (!columnsOf.value(alias).contains(name))
            fail(r, rerr::UnknownField,
                 QStringLiteral("the field {%1} is not in the table %2 of the database")
                     .arg(f, alias));
    }

    auto sd = std::make_shared<SavedData>();
    QStringList select;
    for (int i = 0; i < fields.size(); ++i) {
        const QString alias = fields[i].section(QLatin1Char('.'), 0, 0);
        const QString name = fields[i].section(QLatin1Char('.'), 1);
        select << QStringLiteral("[%1].[%2] AS c%3").arg(alias, name).arg(i);
        sd->columns << fields[i];
        run.index.insert(fields[i], i);
    }
    if (select.isEmpty())
        select << QStringLiteral("1 AS c0");
    QString from = d.from.trimmed();
    if (from.isEmpty()) {
        const DatabaseTable& t = d.tables.front();
        from = t.alias().compare(t.name(), Qt::CaseInsensitive) == 0
                   ? QStringLiteral("[%1]").arg(t.name())
                   : QStringLiteral("[%1] AS [%2]").arg(t.name(), t.alias());
    }

    // The record selection, as far as the query can decide it, is its WHERE
    // with the values bound; the rest is worked out on the rows read.
    const formula::SqlSelection where = formula::toSql(
        selection,
        [&](const QString& ref) -> std::optional<formula::SqlColumn> {
            auto it = typeOf.constFind(ref);
            if (it == typeOf.constEnd())
                return std::nullopt;
            return formula::SqlColumn{
                QStringLiteral("[%1].[%2]")
                    .arg(ref.section(QLatin1Char('.'), 0, 0), ref.section(QLatin1Char('.'), 1)),
                *it};
        },
        [&](const QString& name) { return run.formulas.value(name); });
    run.recordRest = where.rest;
    QString sql = QStringLiteral("SELECT %1 FROM %2").arg(select.join(QStringLiteral(", ")), from);
    if (!where.where.isEmpty())
        sql += QStringLiteral(" WHERE ") + where.where;
    if (!where.parameters.isEmpty())
        sql = where.parameters + QLatin1Char(' ') + sql;
    try {
        // Each row goes straight from the file into the report's one copy.
        std::unique_ptr<db::RowReader> rs;
        if (where.values.empty()) {
            rs = database->openReader(sql);
        } else {
            db::QueryDef q = database->createQueryDef(QString(), sql);
            for (size_t i = 0; i < where.values.size(); ++i)
                q.setParameter(where.names[int(i)], where.values[i]);
            rs = q.openReader();
        }
        const int n = int(fields.size());
        while (rs->next()) {
            std::vector<FValue> vals;
            vals.reserve(size_t(n));
            for (int i = 0; i < n; ++i)
                vals.push_back(fromDb(rs->field(i)));
            sd->rows.push_back(std::move(vals));
        }
        sd->rows.shrink_to_fit();
    } catch (const db::EngineError& e) {
        fail(r, rerr::DataError,
             QStringLiteral("reading the data failed: %1 (%2)").arg(e.description(), sql));
    }
    // What was read is kept as the report's saved data until discarded.
    run.data = sd;
    d.saved = std::move(sd);
}

// Record selection, sort and group selection: fills run.order.
void select(Run& run) {
    Report::Impl& d = *run.d;
    const int n = int(run.data->rows.size());
    std::vector<int> all(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        all[size_t(i)] = i;
    run.order = all;
    if (run.recordRest) {
        std::vector<int> kept;
        for (int i : all)
            if (evalIn(run, run.recordRest, i, 0, 0, d.recordSelection).truth())
                kept.push_back(i);
        run.order = kept;
    }
    // Sort keys: the groups, then the sort fields.
    struct Key {
        NodePtr node;
        bool desc;
        QString text;
    };
    std::vector<Key> keys;
    for (const Group& g : d.groups)
        keys.push_back({run.parsedText(g.key), g.descending, g.key});
    for (const SortField& s : d.sorts)
        keys.push_back({run.parsedText(s.field), s.descending, s.field});
    if (!keys.empty()) {
        // Each key's values ranked once, the rows then sorted by their ranks:
        // a long list meets few distinct names, and collating two texts
        // costs far more than comparing two numbers.
        const size_t nk = keys.size();
        std::vector<int> ranks(static_cast<size_t>(n) * nk, 0);
        for (size_t k = 0; k < nk; ++k) {
            std::vector<FValue> distinct;
            QHash<QString, int> seen;
            for (int i : run.order) {
                FValue v = sortKey(evalIn(run, keys[k].node, i, 0, 0, keys[k].text));
                const QString id = identityOf(v);
                auto it = seen.constFind(id);
                if (it == seen.constEnd()) {
                    it = seen.insert(id, int(distinct.size()));
                    distinct.push_back(std::move(v));
                }
                ranks[size_t(i) * nk + k] = *it;
            }
            std::vector<int> byValue(distinct.size());
            for (size_t j = 0; j < byValue.size(); ++j)
                byValue[j] = int(j);
            std::sort(byValue.begin(), byValue.end(), [&](int a, int b) {
                return cmpValues(distinct[size_t(a)], distinct[size_t(b)]) < 0;
            });
            // Values the comparison finds equal share their rank.
            std::vector<int> rankOf(distinct.size());
            int r = 0;
            for (size_t j = 0; j < byValue.size(); ++j) {
                if (j > 0 &&
                    cmpValues(distinct[size_t(byValue[j - 1])], distinct[size_t(byValue[j])]) != 0)
                    ++r;
                rankOf[size_t(byValue[j])] = keys[k].desc ? -r : r;
            }
            for (int i : run.order)
                ranks[size_t(i) * nk + k] = rankOf[size_t(ranks[size_t(i) * nk + k])];
        }
        std::stable_sort(run.order.begin(), run.order.end(), [&](int a, int b) {
            const int* ka = &ranks[size_t(a) * nk];
            const int* kb = &ranks[size_t(b) * nk];
            for (size_t k = 0; k < nk; ++k)
                if (ka[k] != kb[k])
                    return ka[k] < kb[k];
            return false;
        });
    }
    if (!d.groupSelection.trimmed().isEmpty()) {
        NodePtr sel = run.parsedText(d.groupSelection);
        std::vector<int> kept;
        const int count = int(run.order.size());
        if (d.groups.empty()) {
            for (int p = 0; p < count; ++p)
                if (evalIn(run, sel, run.order[size_t(p)], p, p + 1, d.groupSelection).truth())
                    kept.push_back(run.order[size_t(p)]);
        } else {
            // Each group of the innermost level is kept or dropped whole.
            std::vector<NodePtr> gk;
            for (const Group& g : d.groups)
                gk.push_back(run.parsedText(g.key));
            auto sameGroup = [&](int a, int b) {
                for (size_t k = 0; k < gk.size(); ++k)
                    if (keyOf(evalIn(run, gk[k], a, 0, 0, {})) !=
                        keyOf(evalIn(run, gk[k], b, 0, 0, {})))
                        return false;
                return true;
            };
            int p = 0;
            while (p < count) {
                int q = p + 1;
                while (q < count && sameGroup(run.order[size_t(p)], run.order[size_t(q)]))
                    ++q;
                if (evalIn(run, sel, run.order[size_t(p)], p, q, d.groupSelection).truth())
                    for (int i = p; i < q; ++i)
                        kept.push_back(run.order[size_t(i)]);
                p = q;
            }
        }
        run.order = kept;
    }
}

QString formatValue(const FValue& v, const ReportObject& o, bool& numeric, double& number) {
    const NumberFormat& f = o.data().format;
    numeric = false;
    switch (v.type) {
    case FValue::Null:
        return {};
    case FValue::Text:
        return v.text;
    case FValue::Bool:
        return v.b ? QStringLiteral("True") : QStringLiteral("False");
    case FValue::Date: {
        // As QDate::toString writes "dd", "MM" and "yyyy", without reading
        // a format for every date of a long list.
        const auto digits = [](int n, int width) {
            QString s = QString::number(n);
            if (s.size() < width)
                s.prepend(QString(width - s.size(), u'0'));
            return s;
        };
        static const QStringList monthNames = [] {
            QStringList names;
            for (int m = 1; m <= 12; ++m)
                names << QLocale::c().monthName(m, QLocale::ShortFormat);
            return names;
        }();
        const int y = v.date.year();
        const QString day = digits(v.date.day(), 2);
        const QString month = f.dateFormat == QLatin1String("mm")
                                  ? digits(v.date.month(), 2)
                                  : monthNames.value(v.date.month() - 1);
        const QString year = y >= 0 ? digits(y, 4) : v.date.toString(QStringLiteral("yyyy"));
        const QString s1 = o.dateSeparator1(), s2 = o.dateSeparator2();
        switch (o.dateOrder()) {
        case 0:
            return month + s1 + day + s2 + year;
        case 2:
            return year + s1 + month + s2 + day;
        default:
            return day + s1 + month + s2 + year;
        }
    }
    case FValue::Number: {
        numeric = true;
        number = v.num;
        int dec = f.decimals;
        if (dec < 0)
            dec = v.num == double(qint64(v.num)) ? 0 : 2;
        QString s;
        if (f.thousands) {
            QLocale l = QLocale::c();
            l.setNumberOptions(QLocale::DefaultNumberOptions);
            s = l.toString(v.num, 'f', dec);
        } else {
            s = QString::number(v.num, 'f', dec);
        }
        if (!f.prefix.isEmpty())
            s = s.startsWith('-') ? QStringLiteral("-") + f.prefix + s.mid(1) : f.prefix + s;
        return s;
    }
    }
    return {};
}

// One printed section: its items relative to its top and its height.
struct Band {
    int areaKind = 0;
    int row = -1;
    int begin = 0, end = 0;
    bool newPageBefore = false;
    bool keepTogether = true;
    int height = 0;
    std::vector<PlacedItem> items;
    // The first band of a group header: the band after the group's footer,
    // the header's bands as printed again on a continuation page (-1: not
    // repeated) and whether the group numbers its own pages.
    int groupEnd = -1;
    int repeatId = -1;
    bool resetPages = false;
};

struct SubreportCache {
    std::unique_ptr<Run> run;
    QHash<QString, std::vector<int>> byLink; // link key -> positions in order
};

// One object of a section as laid out: its items, where it stands in the
// section and by how much its content made it taller than drawn.
struct Piece {
    std::vector<PlacedItem> items;
    int top = 0, bottom = 0;
    int growth = 0;
};

// Moves every object that stands below a grown one down by that growth
// (and by whatever moved the grown one); returns how much the section grows.
int pushDown(std::vector<Piece>& pieces) {
    if (std::none_of(pieces.begin(), pieces.end(), [](const Piece& p) { return p.growth > 0; }))
        return 0;
    std::vector<size_t> byTop(pieces.size());
    for (size_t i = 0; i < byTop.size(); ++i)
        byTop[i] = i;
    std::stable_sort(byTop.begin(), byTop.end(),
                     [&](size_t a, size_t b) { return pieces[a].top < pieces[b].top; });
    std::vector<int> shift(pieces.size(), 0);
    int grows = 0;
    for (size_t k = 0; k < byTop.size(); ++k) {
        const size_t j = byTop[k];
        for (size_t m = 0; m < k; ++m) {
            const size_t i = byTop[m];
            if (pieces[i].growth > 0 && pieces[i].bottom <= pieces[j].top)
                shift[j] = qMax(shift[j], shift[i] + pieces[i].growth);
        }
        grows = qMax(grows, shift[j] + pieces[j].growth);
        for (PlacedItem& it : pieces[j].items)
            it.y += shift[j];
    }
    return grows;
}

class Builder {
public:
    explicit Builder(Run& run) : run_(run) {}

    // The header bands of the groups that repeat, by Band::repeatId.
    std::vector<std::vector<Band>> repeats;

    // The band of one section for a row and its group range; `repeat` lays a
    // group header out as printed again on a continuation page.
    Band band(const Section& sec, int areaKind, int row, int begin, int end, bool repeat = false) {
        Band b;
        b.areaKind = areaKind;
        b.row = row;
        b.begin = begin;
        b.end = end;
        b.height = sec.height();
        b.keepTogether = sec.keepTogether();
        std::vector<Piece> pieces;
        pieces.reserve(sec.objects().size());
        for (const ReportObject& o : sec.objects()) {
            const ReportObject::Data& od = o.data();
            if (od.suppress || (od.printOn == 1 && repeat) || (od.printOn == 2 && !repeat))
                continue;
            Piece pc;
            pc.top = od.y;
            pc.bottom = od.y + od.h;
            PlacedItem it;
            it.x = od.x;
            it.y = od.y;
            it.w = od.w;
            it.h = od.h;
            it.font = od.font;
            it.align = od.align;
            it.areaKind = areaKind;
            it.lineWidth = od.lineWidth;
            switch (o.kind()) {
            case kind::Text:
                it.text = od.text;
                break;
            case kind::Field: {
                const FieldOf& f = fieldOf(o);
                if (f.special == QLatin1String("printdate")) {
                    bool num = false;
                    double d = 0;
                    it.text = formatValue(FValue::fromDate(run_.today), o, num, d);
                } else if (!f.special.isEmpty()) {
                    it.text = SpecialMark + f.special;
                } else {
                    FValue v = evalIn(run_, f.node, row, begin, end, od.field);
                    it.text = formatValue(v, o, it.numeric, it.number);
                    if (v.type == FValue::Date)
                        it.date = v.date;
                }
                break;
            }
            case kind::Line:
                it.type = PlacedItem::Line;
                it.w = od.x2 - od.x;
                it.h = od.y2 - od.y;
                pc.top = qMin(od.y, od.y2);
                pc.bottom = qMax(od.y, od.y2);
                break;
            case kind::Box:
                it.type = PlacedItem::Box;
                break;
            case kind::Subreport: {
                const int grown = subreport(o, row, od.x, od.y, pc.items);
                pc.growth = qMax(0, grown - od.h);
                pieces.push_back(std::move(pc));
                continue;
            }
            }
            if (it.type == PlacedItem::Text && od.canGrow && !it.text.isEmpty() && it.w > 0) {
                QFontMetricsF fm(qfont(it.font));
                const QRectF r = fm.boundingRect(QRectF(0, 0, it.w, 1e7),
                                                 Qt::TextWordWrap | Qt::AlignLeft, it.text);
                const int need = int(r.height() + 0.5);
                if (need > it.h) {
                    pc.growth = need - it.h;
                    it.h = need;
                }
            }
            pc.items.push_back(std::move(it));
            pieces.push_back(std::move(pc));
        }
        b.height += pushDown(pieces);
        for (Piece& pc : pieces)
            for (PlacedItem& it : pc.items)
                b.items.push_back(std::move(it));
        return b;
    }

    // Every band of the report in print order (page header and footer apart).
    void bands(std::vector<Band>& out, bool forSubreport) {
        Report::Impl& d = *run_.d;
        const int count = int(run_.order.size());
        auto emitArea = [&](int areaIndex, int row, int begin, int end, bool newPage) {
            const Area& a = d.areas[size_t(areaIndex)];
            if (a.suppressed())
                return;
            bool first = true;
            for (const Section& s : a.sections()) {
                if (s.suppressed())
                    continue;
                Band b = band(s, a.kind(), row, begin, end);
                b.newPageBefore = newPage && first;
                first = false;
                out.push_back(std::move(b));
            }
        };
        const int nGroups = int(d.groups.size());
        const int rh = 0, details = 2 + nGroups, rf = int(d.areas.size()) - 1;
        emitArea(rh, count ? run_.order.front() : -1, 0, count, false);
        std::vector<NodePtr> gk;
        for (const Group& g : d.groups)
            gk.push_back(run_.parsedText(g.key));
        std::vector<std::vector<QString>> keys(static_cast<size_t>(count));
        for (int p = 0; p < count; ++p)
            for (size_t k = 0; k < gk.size(); ++k)
                keys[size_t(p)].push_back(
                    keyOf(evalIn(run_, gk[k], run_.order[size_t(p)], 0, 0, d.groups[k].key)));
        bool firstGroup = true;
        std::function<void(int, int, int)> walk = [&](int level, int begin, int end) {
            if (level == nGroups) {
                for (int p = begin; p < end; ++p)
                    emitArea(details, run_.order[size_t(p)], begin, end, false);
                return;
            }
            int p = begin;
            while (p < end) {
                int q = p + 1;
                while (q < end && keys[size_t(q)][size_t(level)] == keys[size_t(p)][size_t(level)])
                    ++q;
                const bool newPage =
                    !forSubreport && d.groups[size_t(level)].newPageBefore && !firstGroup;
                firstGroup = false;
                const size_t start = out.size();
                emitArea(2 + level, run_.order[size_t(p)], p, q, newPage);
                const bool headed = out.size() > start && !forSubreport;
                if (headed) {
                    const Group& g = d.groups[size_t(level)];
                    out[start].resetPages = g.resetPageNumber;
                    if (g.repeatHeader) {
                        out[start].repeatId = int(repeats.size());
                        repeats.push_back(repeatedHeader(2 + level, run_.order[size_t(p)], p, q));
                    }
                }
                walk(level + 1, p, q);
                emitArea(details + (nGroups - level), run_.order[size_t(q - 1)], p, q, false);
                if (headed)
                    out[start].groupEnd = int(out.size());
                p = q;
            }
        };
        walk(0, 0, count);
        emitArea(rf, count ? run_.order.back() : -1, 0, count, false);
    }

private:
    // A group header as printed again at the top of a continuation page: it
    // stands in for a page header there, so the exports that keep only the
    // group areas leave it out.
    std::vector<Band> repeatedHeader(int areaIndex, int row, int begin, int end) {
        std::vector<Band> out;
        const Area& a = run_.d->areas[size_t(areaIndex)];
        for (const Section& s : a.sections()) {
            if (s.suppressed())
                continue;
            Band b = band(s, a.kind(), row, begin, end, true);
            b.areaKind = area::PageHeader;
            for (PlacedItem& it : b.items)
                it.areaKind = area::PageHeader;
            out.push_back(std::move(b));
        }
        return out;
    }

    // Lays the subreport's rows linked to the main row out at (x, y); returns
    // the height it takes.
    int subreport(const ReportObject& o, int row, int x, int y, std::vector<PlacedItem>& items) {
        const ReportObject::Data& od = o.data();
        Report& sub = *od.subreport;
        SubreportCache& cache = subs_[&sub];
        if (!cache.run) {
            cache.run = std::make_unique<Run>();
            cache.run->report = &sub;
            cache.run->d = &sub.impl();
            cache.run->today = run_.today;
            for (const auto& link : od.links)
                cache.run->extraTexts << link.second;
            fetch(*cache.run);
            select(*cache.run);
            for (size_t p = 0; p < cache.run->order.size(); ++p) {
                QString key;
                for (const auto& link : od.links)
                    key += keyOf(evalIn(*cache.run, cache.run->parsedText(link.second),
                                        cache.run->order[p], 0, 0, link.second)) +
                           QLatin1Char('\x1f');
                cache.byLink[key].push_back(int(p));
            }
        }
        QString key;
        for (const auto& link : od.links)
            key += keyOf(evalIn(run_, run_.parsedText(link.first), row, 0, 0, link.first)) +
                   QLatin1Char('\x1f');
        Run part;
        part.report = &sub;
        part.d = &sub.impl();
        part.formulas = cache.run->formulas;
        part.parsed = cache.run->parsed;
        part.index = cache.run->index;
        // The rows stay in the cache; the part refers to them by position.
        part.data = cache.run->data;
        part.today = run_.today;
        for (int p : cache.byLink.value(key))
            part.order.push_back(cache.run->order[size_t(p)]);
        Builder inner(part);
        std::vector<Band> bs;
        inner.bands(bs, true);
        int top = 0;
        for (Band& b : bs) {
            if (b.areaKind == area::PageHeader || b.areaKind == area::PageFooter)
                continue;
            for (PlacedItem& it : b.items) {
                it.x += x;
                it.y += y + top;
                items.push_back(std::move(it));
            }
            top += b.height;
        }
        return top;
    }

    // What a field object prints, worked out once a run rather than at
    // every row: the name of a special field, else its parsed formula.
    struct FieldOf {
        QString special;
        NodePtr node;
    };
    const FieldOf& fieldOf(const ReportObject& o) {
        auto it = fields_.find(&o);
        if (it == fields_.end()) {
            FieldOf f;
            const QString name = o.data().field.trimmed().toLower();
            if (isSpecial(name) || name == QLatin1String("printdate"))
                f.special = name;
            else
                f.node = run_.parsedText(o.data().field);
            it = fields_.emplace(&o, std::move(f)).first;
        }
        return it->second;
    }

    Run& run_;
    std::map<Report*, SubreportCache> subs_;
    std::unordered_map<const ReportObject*, FieldOf> fields_;
};

int pfHeight(const Report::Impl& d) {
    const Area& pf = d.areas[d.areas.size() - 2];
    if (pf.suppressed())
        return 0;
    int h = 0;
    for (const Section& s : pf.sections())
        if (!s.suppressed())
            h += s.height();
    return h;
}

} // namespace

QString reportLabel(const Report& report) {
    const Report::Impl& d = ReportFile::impl(report);
    return d.file;
}

void runReport(Report& report) {
    Report::Impl& d = report.impl();
    d.pages.clear();
    Run run;
    run.report = &report;
    run.d = &d;
    fetch(run);
    select(run);

    Builder builder(run);
    std::vector<Band> bands;
    builder.bands(bands, false);

    const PageSetup ps = report.pageSetup();
    const int bottom = ps.heightTwips - ps.bottom;
    const int pfH = pfHeight(d);
    const Area& phArea = d.areas[1];
    const Area& pfArea = d.areas[d.areas.size() - 2];
    const int count = int(run.order.size());

    std::vector<Page> pages;
    std::vector<int> series; // per page: the page numbering it belongs to
    int seriesCount = 0;
    Page page;
    int pageSeries = 0;
    int y = ps.top;
    bool body = false;
    int lastRow = -1;
    // Each item carries the printed section it came from, for the exports
    // that write rows.
    int bandNo = 0;
    // A band printed once gives its items up to the page; the repeated
    // group headers are copied.
    auto placeItems = [&](std::vector<PlacedItem>&& items, int height) {
        for (PlacedItem& it : items) {
            it.x += ps.left;
            it.y += y;
            it.row = bandNo;
            page.items.push_back(std::move(it));
        }
        y += height;
        ++bandNo;
    };
    auto place = [&](const Band& b) {
        std::vector<PlacedItem> items = b.items;
        placeItems(std::move(items), b.height);
    };
    auto placeOnce = [&](Band& b) {
        placeItems(std::move(b.items), b.height);
        b.items = {};
    };
    auto pageArea = [&](const Area& a, int row) {
        if (a.suppressed())
            return;
        for (const Section& s : a.sections())
            if (!s.suppressed()) {
                Band b = builder.band(s, a.kind(), row, 0, count);
                placeOnce(b);
            }
    };
    int phH = 0;
    if (!phArea.suppressed())
        for (const Section& s : phArea.sections())
            if (!s.suppressed())
                phH += s.height();
    const int bodyBottom = bottom - pfH;

    // The groups the band in hand lies in, outermost first.
    struct Open {
        int end;
        int repeatId;
    };
    std::vector<Open> open;
    auto repeatHeight = [&](size_t upTo) {
        int h = 0;
        for (size_t g = 0; g < upTo && g < open.size(); ++g)
            if (open[g].repeatId >= 0)
                for (const Band& rb : builder.repeats[size_t(open[g].repeatId)])
                    h += rb.height;
        return h;
    };
    auto heightOf = [&](size_t from, size_t to) {
        int h = 0;
        for (size_t k = from; k < to && k < bands.size(); ++k)
            h += bands[k].height;
        return h;
    };
    auto startPage = [&](int row) {
        page = Page();
        pageSeries = seriesCount;
        y = ps.top;
        body = false;
        pageArea(phArea, row);
        // A group that runs on to this page prints its header again.
        for (const Open& g : open)
            if (g.repeatId >= 0)
                for (const Band& rb : builder.repeats[size_t(g.repeatId)])
                    place(rb);
    };
    auto endPage = [&]() {
        y = bottom - pfH;
        pageArea(pfArea, lastRow);
        pages.push_back(std::move(page));
        series.push_back(pageSeries);
    };
    size_t i = 0;
    // The report header comes above the first page header.
    page = Page();
    while (i < bands.size() && bands[i].areaKind == area::ReportHeader) {
        placeOnce(bands[i]);
        lastRow = bands[i].row;
        ++i;
    }
    pageArea(phArea, i < bands.size() ? bands[i].row : lastRow);
    for (; i < bands.size(); ++i) {
        Band& b = bands[i];
        while (!open.empty() && open.back().end <= int(i))
            open.pop_back();
        const int room = bodyBottom - y;
        bool breakHere = b.height > room;
        if (b.groupEnd >= 0) {
            // A group header goes to the next page rather than end this one
            // with too little under it: the whole group when it is short
            // enough to fit on a page, else the header with its first two
            // detail lines.
            const int fresh = bodyBottom - ps.top - phH - repeatHeight(open.size());
            const int whole = heightOf(i, size_t(b.groupEnd));
            size_t keepEnd = i;
            int lines = 0;
            while (keepEnd < size_t(b.groupEnd) && lines < 2)
                if (bands[keepEnd++].areaKind == area::Details)
                    ++lines;
            const int kept = heightOf(i, keepEnd);
            breakHere = breakHere || (whole > room && whole <= fresh) ||
                        (kept > room && kept <= fresh) || b.resetPages;
        } else if (b.areaKind == area::Details && i + 1 < bands.size() &&
                   bands[i + 1].areaKind == area::GroupFooter) {
            // The last line of a group takes its footer along.
            size_t footEnd = i + 1;
            while (footEnd < bands.size() && bands[footEnd].areaKind == area::GroupFooter)
                ++footEnd;
            const int withFooter = heightOf(i, footEnd);
            const int fresh = bodyBottom - ps.top - phH - repeatHeight(open.size());
            breakHere = breakHere || (withFooter > room && withFooter <= fresh);
        }
        if (b.resetPages)
            ++seriesCount;
        if (body && (b.newPageBefore || breakHere)) {
            endPage();
            startPage(b.row);
        } else if (b.resetPages) {
            pageSeries = seriesCount;
        }
        placeOnce(b);
        body = true;
        if (b.row >= 0)
            lastRow = b.row;
        if (b.groupEnd >= 0)
            open.push_back({b.groupEnd, b.repeatId});
    }
    endPage();

    // Page n of m, counted within each group that numbers its own pages.
    const int total = int(pages.size());
    std::map<int, std::pair<int, int>> spans; // series -> first page, pages
    for (int p = 0; p < total; ++p) {
        auto at = spans.try_emplace(series[size_t(p)], p, 0).first;
        ++at->second.second;
    }
    for (int p = 0; p < total; ++p) {
        const auto& [first, of] = spans[series[size_t(p)]];
        const int number = p - first + 1;
        for (PlacedItem& it : pages[size_t(p)].items)
            if (!it.text.isEmpty() && it.text.at(0) == SpecialMark) {
                const QString s = it.text.mid(1);
                if (s == QLatin1String("pagenumber"))
                    it.text = QString::number(number);
                else if (s == QLatin1String("totalpagecount"))
                    it.text = QString::number(of);
                else
                    it.text = QStringLiteral("Page %1 of %2").arg(number).arg(of);
            }
    }
    d.pages = std::move(pages);
    d.recordCount = count;

    // Alerts: one instance per record that meets the condition.
    for (Alert& a : d.alerts) {
        QStringList messages;
        if (!a.condition().trimmed().isEmpty()) {
            NodePtr cond = run.parsedText(a.condition());
            for (int p = 0; p < count; ++p)
                if (evalIn(run, cond, run.order[size_t(p)], 0, count, a.condition()).truth())
                    messages << a.messageFormula();
        }
        ReportFile::setInstances(a, messages);
    }
    d.ran = true;
}

} // namespace report
