// The order of a report's rows: the record selection the query could not
// decide, the sort (the groups, then the sort fields) and the group
// selection.
#include "platform/report/formula_tree.h"
#include "platform/report/layout_run.h"

#include <QHash>

#include <algorithm>
#include <cstring>
#include <unordered_map>
#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace report::layout {

namespace {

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
    case FValue::Number: {
        // The number's own bits: writing out all its digits costs far more.
        quint64 bits = 0;
        std::memcpy(&bits, &v.num, sizeof bits);
        const QChar parts[5] = {QLatin1Char('n'), QChar(char16_t(bits >> 48)),
                                QChar(char16_t(bits >> 32)), QChar(char16_t(bits >> 16)),
                                QChar(char16_t(bits))};
        return QString(parts, 5);
    }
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

// The rows read, in the order read, that the part of the record selection
// the query could not decide in SQL keeps.
std::vector<int> recordSelected(Run& run) {
    const int n = int(run.data->rowCount());
    std::vector<int> order(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        order[size_t(i)] = i;
    if (run.recordRest) {
        std::vector<int> kept;
        for (int i = 0; i < n; ++i)
            if (evalIn(run, run.recordRest, i, 0, 0, run.d->recordSelection).truth())
                kept.push_back(i);
        order = std::move(kept);
    }
    return order;
}

// Sort keys: the groups, each by what orders it and then its key, then the
// sort fields.
struct SortKey {
    NodePtr node;
    bool desc;
    QString text;
};

std::vector<SortKey> sortKeys(Run& run) {
    std::vector<SortKey> keys;
    for (const Group& g : run.d->groups) {
        if (!g.sortBy.trimmed().isEmpty())
            keys.push_back({run.parsedText(g.sortBy), g.descending, g.sortBy});
        keys.push_back({run.parsedText(g.key), g.descending, g.key});
    }
    for (const SortField& s : run.d->sorts)
        keys.push_back({run.parsedText(s.field), s.descending, s.field});
    return keys;
}

// A key's values ranked once: a long list meets few distinct names, and
// collating two texts costs far more than comparing two numbers.
struct Ranked {
    int column = -1;             // a plain field's column, else -1
    QHash<QString, int> seen;    // a formula's values: identity -> number
    std::vector<quint32> rankOf; // by place or number, 0 first in print order
    unsigned bits = 0;
    // A formula that reads at most two columns: its value's number by the
    // places a row holds in them, so that rows holding the same places
    // have it worked out once (a register's term and course title, each
    // on every pupil's row).
    std::optional<std::vector<int>> reads;
    std::unordered_map<quint64, int> byPlaces;

    quint64 placesOf(const Run& run, int row) const {
        quint64 key = 0;
        for (const int c : *reads)
            key = (key << 32) | run.data->place(size_t(row), size_t(c));
        return key;
    }
};

// Past this many places kept, a formula's value is worked out at each row
// again: a formula of a column of values that hardly repeat would keep a
// number a row.
constexpr size_t MaxPlacesKept = size_t(1) << 15;

Ranked rankKey(Run& run, const SortKey& key, const std::vector<int>& order) {
    Ranked rk;
    std::vector<FValue> distinct;
    rk.column = plainColumn(run, key.node);
    if (rk.column >= 0) {
        // A plain field's values are held once each: a row's place
        // among them is its value's number, with nothing to work out.
        const size_t values = run.data->valueCount(size_t(rk.column));
        for (size_t j = 0; j < values; ++j)
            distinct.push_back(sortKey(run.data->valueAt(size_t(rk.column), quint32(j))));
    } else {
        rk.reads = columnsRead(run, key.node);
        if (rk.reads && rk.reads->size() > 2)
            rk.reads.reset();
        for (int i : order) {
            const quint64 places = rk.reads ? rk.placesOf(run, i) : 0;
            if (rk.reads && rk.byPlaces.count(places))
                continue;
            FValue v = sortKey(evalIn(run, key.node, i, 0, 0, key.text));
            const QString id = identityOf(v);
            auto known = rk.seen.constFind(id);
            if (known == rk.seen.constEnd()) {
                known = rk.seen.insert(id, int(distinct.size()));
                distinct.push_back(std::move(v));
            }
            if (rk.reads && rk.byPlaces.size() < MaxPlacesKept)
                rk.byPlaces.emplace(places, *known);
        }
    }
    std::vector<int> byValue(distinct.size());
    for (size_t j = 0; j < byValue.size(); ++j)
        byValue[j] = int(j);
    std::sort(byValue.begin(), byValue.end(), [&](int a, int b) {
        return cmpValues(distinct[size_t(a)], distinct[size_t(b)]) < 0;
    });
    // Values the comparison finds equal share their rank.
    std::vector<quint32> up(distinct.size());
    quint32 r = 0;
    for (size_t j = 0; j < byValue.size(); ++j) {
        if (j > 0 && cmpValues(distinct[size_t(byValue[j - 1])], distinct[size_t(byValue[j])]) != 0)
            ++r;
        up[size_t(byValue[j])] = r;
    }
    if (key.desc)
        for (quint32& x : up)
            x = r - x;
    rk.rankOf = std::move(up);
    while (rk.bits < 32 && (quint64(r) >> rk.bits) != 0)
        ++rk.bits;
    return rk;
}

// Sorts the rows by their keys' ranks. A row's ranks are put together into
// one number, each key in the bits its ranks need: a word a row rather than
// a word per key and row.
void sortByRanks(Run& run, const std::vector<SortKey>& keys, std::vector<int>& order) {
    const int n = int(run.data->rowCount());
    const size_t nk = keys.size();
    std::vector<Ranked> ranked;
    ranked.reserve(nk);
    unsigned bitsInAll = 0;
    for (size_t k = 0; k < nk; ++k) {
        ranked.push_back(rankKey(run, keys[k], order));
        bitsInAll += ranked.back().bits;
    }
    // A row's ranks, worked out again at each row rather than kept.
    const auto rankOfRow = [&](int i, size_t k) -> quint64 {
        const Ranked& rk = ranked[k];
        if (rk.column >= 0)
            return rk.rankOf[run.data->place(size_t(i), size_t(rk.column))];
        if (rk.reads) {
            const auto known = rk.byPlaces.find(rk.placesOf(run, i));
            if (known != rk.byPlaces.end())
                return rk.rankOf[size_t(known->second)];
        }
        const FValue v = sortKey(evalIn(run, keys[k].node, i, 0, 0, keys[k].text));
        return rk.rankOf[size_t(rk.seen.value(identityOf(v)))];
    };
    // Rows of equal keys keep the order they were read in: the rows
    // stand in that order now, so their numbers settle a tie, and the
    // sort needs no room beside them.
    const auto sortBy = [&](auto word) {
        using Word = decltype(word);
        std::vector<Word> by(static_cast<size_t>(n), 0);
        for (int i : order) {
            Word w = 0;
            for (size_t k = 0; k < nk; ++k)
                w = Word((quint64(w) << ranked[k].bits) | rankOfRow(i, k));
            by[size_t(i)] = w;
        }
        std::sort(order.begin(), order.end(), [&](int a, int b) {
            return by[size_t(a)] != by[size_t(b)] ? by[size_t(a)] < by[size_t(b)] : a < b;
        });
    };
    if (bitsInAll <= 32) {
        sortBy(quint32(0));
    } else if (bitsInAll <= 64) {
        sortBy(quint64(0));
    } else {
        std::vector<quint32> by(static_cast<size_t>(n) * nk, 0);
        for (int i : order)
            for (size_t k = 0; k < nk; ++k)
                by[size_t(i) * nk + k] = quint32(rankOfRow(i, k));
        std::sort(order.begin(), order.end(), [&](int a, int b) {
            const quint32* ka = &by[size_t(a) * nk];
            const quint32* kb = &by[size_t(b) * nk];
            for (size_t k = 0; k < nk; ++k)
                if (ka[k] != kb[k])
                    return ka[k] < kb[k];
            return a < b;
        });
    }
}

// Keeps the rows, or the innermost groups whole, the group selection holds
// for.
void selectGroups(Run& run) {
    const Report::Impl& d = *run.d;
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
        for (const Group& g : d.groups) {
            if (!g.sortBy.trimmed().isEmpty())
                gk.push_back(run.parsedText(g.sortBy));
            gk.push_back(run.parsedText(g.key));
        }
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

} // namespace

void select(Run& run) {
    std::vector<int> order = recordSelected(run);
    const std::vector<SortKey> keys = sortKeys(run);
    bool ownPlaces = false; // rows copied in print order
    if (!keys.empty()) {
        sortByRanks(run, keys, order);
        // Rows kept in the temporary file are copied there in print order:
        // read in the order they were read from the database, each page
        // would take its rows from all over the file.
        if (run.data->spilled()) {
            run.data = run.data->inOrder(order);
            run.order.setOwnPlaces(order.size());
            ownPlaces = true;
            order = {};
        }
    }
    if (!ownPlaces)
        run.order = std::move(order);
#ifdef __GLIBC__
    // The sort's words a row, let go, are handed back to the system: the
    // allocator would keep them, and the pages laid out next would take
    // their own memory beside them, so a long list would peak higher.
    if (run.data->spilled())
        malloc_trim(0);
#endif
    if (!run.d->groupSelection.trimmed().isEmpty())
        selectGroups(run);
}

} // namespace report::layout
