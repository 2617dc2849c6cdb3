// What one run of a report (or of a subreport) works with, shared by the
// reading of its rows, the laying out of its sections and its pages.
#pragma once

#include "platform/report/formula.h"
#include "platform/report/model.h"

#include <QDate>
#include <QHash>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

namespace report::layout {

using formula::fromDb;
using formula::FValue;
using formula::NodePtr;

// Marks a placed text that names a page-number field, filled in once the
// pages are counted.
inline const QChar SpecialMark(0x1);

[[noreturn]] void fail(const Report& r, int number, const QString& what);
QString formulaKey(const QString& fullName);
bool isSpecial(const QString& field);
// A group key as text, letter case aside.
QString keyOf(const FValue& v);

// A name's text known by where it stands and its length, not by its
// letters: a name parsed once is looked up for every row without being
// hashed. The key is a copy of the name, which shares its text: while the
// entry lasts that text stays where it is, so no other name can come to
// stand there, however long the string it was made from lives.
struct NameText {
    size_t operator()(const QString& s) const noexcept {
        return std::hash<const QChar*>()(s.constData());
    }
    bool operator()(const QString& a, const QString& b) const noexcept {
        return a.constData() == b.constData() && a.size() == b.size();
    }
};

// The rows in print order: the row number at each position. Rows copied in
// print order stand at their own positions: then no number a row is kept.
class RowOrder {
public:
    RowOrder& operator=(std::vector<int> rows) {
        rows_ = std::move(rows);
        count_ = rows_.size();
        own_ = false;
        return *this;
    }
    // Rows 0 to count - 1, each at its own position.
    void setOwnPlaces(size_t count) {
        rows_ = {};
        count_ = count;
        own_ = true;
    }
    size_t size() const { return count_; }
    bool empty() const { return count_ == 0; }
    int operator[](size_t p) const { return own_ ? int(p) : rows_[p]; }
    int front() const { return (*this)[0]; }
    int back() const { return (*this)[count_ - 1]; }
    void push_back(int row) {
        if (own_) {
            rows_.resize(count_);
            for (size_t p = 0; p < count_; ++p)
                rows_[p] = int(p);
            own_ = false;
        }
        rows_.push_back(row);
        ++count_;
    }

private:
    std::vector<int> rows_;
    size_t count_ = 0;
    bool own_ = false;
};

class PageSpool;

// Everything one run of a report (or of a subreport) works with.
struct Run {
    Report* report = nullptr;
    Report::Impl* d = nullptr;
    QHash<QString, NodePtr> formulas; // by lower-case name
    // The rows read: shared with the report's saved data and with the parts
    // of a subreport, never copied.
    std::shared_ptr<const SavedData> data = std::make_shared<SavedData>();
    QHash<QString, int> index; // column by "alias.field"
    // The same by the text of a parsed field's name (NameText): a lookup per
    // field and row without hashing the name.
    std::unordered_map<QString, int, NameText, NameText> indexByName;
    // The formulas by the text of a parsed reference's name, alike.
    std::unordered_map<QString, NodePtr, NameText, NameText> formulaByName;
    // What of the record selection the query could not decide.
    NodePtr recordRest;
    RowOrder order; // kept rows in print order
    // Parsed formulas of objects, keyed by their text.
    QHash<QString, NodePtr> parsed;
    // Texts the caller needs besides the report's own (a subreport's side
    // of its links).
    QStringList extraTexts;
    // CurrentDate and PrintDate of the whole run: the clock read once.
    QDate today = QDate::currentDate();
    // How the office's locale writes dates and numbers, read once for the run.
    formula::OfficeLocale office;
    // The pages a pass laid out before the page count was known, kept for
    // the pass after it (pagination.h).
    std::shared_ptr<PageSpool> spool;

    NodePtr parsedText(const QString& text) {
        auto it = parsed.find(text);
        if (it != parsed.end())
            return *it;
        if (auto before = d->parsedBefore.constFind(text); before != d->parsedBefore.constEnd()) {
            parsed.insert(text, *before);
            return *before;
        }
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

// The column a formula reads when it is a plain field the report read
// ({Table.Field}), else -1: its value on a row is the column's value.
int plainColumn(const Run& run, const NodePtr& node);

// The columns a formula reads, the formulas it names followed into theirs;
// nullopt when it names a field or formula the run does not have. Worked
// out on a row with no group range (evalIn with begin = end), its value
// follows from the places of those columns on the row alone: rows that hold
// the same places give the same value.
std::optional<std::vector<int>> columnsRead(Run& run, const NodePtr& node);

// A formula's value on a row, within the group range [begin, end) of
// positions in run.order; `text` names the formula in a failure. A value
// `printed` as a field object's text writes the numbers it joins into texts
// as the office's locale does; a key, a sort or a selection writes them
// plainly, the same in every locale.
FValue evalIn(Run& run, const NodePtr& node, int row, int begin, int end, const QString& text,
              bool printed = false);

// Throws ReportError when the program is asked to end (ui::endingRequested,
// the load of a flag the signal handler sets). The long steps after the
// rows are read (grouping, laying out and writing the pages) call it as
// they go, and an output file asks it last, once whole on the disk and
// right before it takes the earlier file's place: an ending signal stops
// the run within moments wherever it stands and the output being written
// is given up, its earlier file kept, as a signal while the rows are read
// stops the statement reading them.
void stopWhenEnding();

// Reads the rows through the engine layer (or from the saved data).
void fetch(Run& run);
// Record selection, sort and group selection: fills run.order.
void select(Run& run);

} // namespace report::layout
