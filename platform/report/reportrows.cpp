// Reading a report's rows through the engine layer (or from its saved
// data), the record selection, the sort and the group selection.
#include "platform/db/engine.h"
#include "platform/report/Print_Seams.h"
#include "platform/report/formula_tree.h"
#include "platform/report/layout_run.h"
#include "platform/report/selection.h"
#include "platform/ui/files.h"
#include "platform/ui/savefile.h"

#include <QDir>
#include <QFile>
#include <QHash>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace report {

namespace {

using formula::FValue;

// Whether two values are the very same: of one type, and a number to its
// last bit (0 and -0 print otherwise).
bool sameValue(const FValue& a, const FValue& b) {
    if (a.type != b.type)
        return false;
    switch (a.type) {
    case FValue::Text:
        return a.text == b.text;
    case FValue::Number:
        return std::memcmp(&a.num, &b.num, sizeof a.num) == 0;
    case FValue::Date:
        return a.date == b.date;
    case FValue::Bool:
        return a.b == b.b;
    default:
        return true;
    }
}

size_t hashOf(const FValue& v) {
    switch (v.type) {
    case FValue::Text:
        return qHash(v.text) ^ 0x9e3779b9u;
    case FValue::Number: {
        quint64 bits = 0;
        std::memcpy(&bits, &v.num, sizeof bits);
        return qHash(bits) ^ 0x85ebca6bu;
    }
    case FValue::Date:
        return qHash(v.date.toJulianDay()) ^ 0xc2b2ae35u;
    case FValue::Bool:
        return v.b ? 3 : 2;
    default:
        return 1;
    }
}

// How rows are kept where no stand-in says otherwise.
seam::RowKeeping rowKeeping() {
    seam::PrintSide* side = seam::printSide();
    std::optional<seam::RowKeeping> chosen = side ? side->rowKeeping() : std::nullopt;
    return chosen ? *chosen : seam::RowKeeping{};
}

} // namespace

// Every block of places written out, at its offset, and read back a block
// at a time. The file has no name (or none from the moment it is made): the
// system takes it back however the program ends.
struct SavedData::File {
    int fd = -1;
    QString folder;
    qint64 end = 0;

    File() = default;
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    ~File() {
        if (fd >= 0)
            ::close(fd);
    }

    [[noreturn]] void failed(int systemError) const {
        // Said as a file written for the user says it ("the disk is full").
        throw ReportError(
            rerr::DataError,
            QStringLiteral("The rows read could not be kept in a temporary file "
                           "in %1: %2")
                .arg(QDir::toNativeSeparators(folder),
                     ui::writeFailureReason(systemError, folder + QStringLiteral("/rows"))));
    }
    void open(const QString& chosen) {
        folder = chosen.isEmpty() ? ui::temporaryFolder() : chosen;
        const QByteArray name = QFile::encodeName(folder);
#ifdef O_TMPFILE
        fd = ::open(name.constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
        if (fd >= 0)
            return;
        // Only a file system that has no nameless files goes on to a named one.
        if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
            failed(errno);
#endif
        QByteArray pattern = name + "/brevalto-rows-XXXXXX";
        fd = ::mkostemp(pattern.data(), O_CLOEXEC);
        if (fd < 0)
            failed(errno);
        // Open, the file needs no name.
        ::unlink(pattern.constData());
    }
    qint64 append(const char* data, qint64 size) {
        seam::PrintSide* side = seam::printSide();
        std::optional<int> error = side ? side->rowsWriteError(end + size) : std::nullopt;
        // Every byte written, or the system's reason why not: a disk that
        // takes part of a write and then no more gives no error of its own.
        for (qint64 done = 0; !error && done < size;) {
            const ssize_t n = ::pwrite(fd, data + done, size_t(size - done), off_t(end + done));
            if (n < 0 && errno != EINTR)
                error = errno;
            else if (n == 0)
                error = ENOSPC;
            else if (n > 0)
                done += n;
        }
        if (error)
            failed(*error);
        const qint64 at = end;
        end += size;
        return at;
    }
    void read(qint64 at, char* data, qint64 size) {
        for (qint64 done = 0; done < size;) {
            const ssize_t n = ::pread(fd, data + done, size_t(size - done), off_t(at + done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                throw ReportError(rerr::DataError,
                                  QStringLiteral("The rows kept in a temporary file could not be "
                                                 "read back: %1")
                                      .arg(n < 0 ? QString::fromLocal8Bit(std::strerror(errno))
                                                 : QStringLiteral("the file is shorter than what "
                                                                  "was written to it")));
            done += n;
        }
    }

    // Blocks at hand, the one read longest ago given up first.
    struct Slot {
        size_t block = size_t(-1);
        std::vector<quint64> words;
        quint64 used = 0;
    };
    std::vector<Slot> blocks;
    quint64 clock = 0;
};

// A column's values, each held once, written one after another into pages
// of bytes rather than kept as values: a value takes its own bytes and a
// word that says where it stands, not a value's whole size and a text's
// own allocation. While rows are added, a table of their places by their
// hashes (open addressing, 0 free, else a place plus 1) finds a value
// already held.
struct SavedData::Column {
    static constexpr size_t PageBytes = 65536;
    std::vector<QByteArray> pages;
    // Per value: its page (high half) and where it starts on the page.
    std::vector<quint32> at;
    std::vector<quint32> table;
    FValue lastValue;
    quint32 last = 0; // the place of the value the last row holds
    bool any = false;

    void add(const FValue& v) {
        const qsizetype need =
            1 + (v.type == FValue::Text   ? qsizetype(sizeof(qint32)) + v.text.size() * 2
                 : v.type == FValue::Null ? 0
                                          : 8);
        if (pages.empty() || pages.back().size() + need > qsizetype(PageBytes)) {
            if (!pages.empty())
                pages.back().squeeze();
            pages.emplace_back();
        }
        QByteArray& page = pages.back();
        at.push_back(quint32((pages.size() - 1) << 16) | quint32(page.size()));
        page.append(char(v.type));
        switch (v.type) {
        case FValue::Text: {
            const qint32 length = qint32(v.text.size());
            page.append(reinterpret_cast<const char*>(&length), sizeof length);
            page.append(reinterpret_cast<const char*>(v.text.constData()), length * 2);
            break;
        }
        case FValue::Number:
            page.append(reinterpret_cast<const char*>(&v.num), sizeof v.num);
            break;
        case FValue::Date: {
            const qint64 day = v.date.toJulianDay();
            page.append(reinterpret_cast<const char*>(&day), sizeof day);
            break;
        }
        case FValue::Bool: {
            const qint64 flag = v.b ? 1 : 0;
            page.append(reinterpret_cast<const char*>(&flag), sizeof flag);
            break;
        }
        default:
            break;
        }
    }
    FValue get(quint32 place) const {
        const quint32 where = at[place];
        const char* p = pages[where >> 16].constData() + (where & 0xffff);
        FValue v;
        v.type = FValue::Type(*p++);
        switch (v.type) {
        case FValue::Text: {
            qint32 length = 0;
            std::memcpy(&length, p, sizeof length);
            v.text = QString(reinterpret_cast<const QChar*>(p + sizeof length), length);
            break;
        }
        case FValue::Number:
            std::memcpy(&v.num, p, sizeof v.num);
            break;
        case FValue::Date: {
            qint64 day = 0;
            std::memcpy(&day, p, sizeof day);
            v.date = QDate::fromJulianDay(day);
            break;
        }
        case FValue::Bool: {
            qint64 flag = 0;
            std::memcpy(&flag, p, sizeof flag);
            v.b = flag != 0;
            break;
        }
        default:
            break;
        }
        return v;
    }
};

SavedData::SavedData() {
    const seam::RowKeeping keeping = rowKeeping();
    blockRows_ = qMax<size_t>(1, keeping.blockRows);
    kept_ = qMax<size_t>(1, keeping.kept);
}
SavedData::~SavedData() = default;
SavedData::SavedData(SavedData&&) noexcept = default;
SavedData& SavedData::operator=(SavedData&&) noexcept = default;

SavedData::File& SavedData::file() {
    if (!file_) {
        auto made = std::make_unique<File>();
        made->open(rowKeeping().folder);
        made->blocks.resize(kept_);
        file_ = std::move(made);
    }
    return *file_;
}

size_t SavedData::valueCount(size_t column) const {
    return values_ && column < values_->size() ? (*values_)[column].at.size() : 0;
}

FValue SavedData::valueAt(size_t column, quint32 place) const {
    return (*values_)[column].get(place);
}

quint32 SavedData::placeOf(Column& column, FValue& value) {
    // Rows one after another mostly hold the same value.
    if (column.any && sameValue(column.lastValue, value))
        return column.last;
    const size_t count = column.at.size();
    std::vector<quint32>& table = column.table;
    if ((count + 1) * 2 > table.size()) {
        // The table grows (or is made again after shrink() let it go).
        table.assign(qMax<size_t>(64, table.size() * 2), 0);
        while ((count + 1) * 2 > table.size())
            table.assign(table.size() * 2, 0);
        const size_t mask = table.size() - 1;
        for (size_t i = 0; i < count; ++i) {
            size_t at = hashOf(column.get(quint32(i))) & mask;
            while (table[at] != 0)
                at = (at + 1) & mask;
            table[at] = quint32(i + 1);
        }
    }
    const size_t mask = table.size() - 1;
    size_t at = hashOf(value) & mask;
    while (table[at] != 0) {
        const quint32 place = table[at] - 1;
        if (sameValue(column.get(place), value)) {
            column.lastValue = std::move(value);
            column.any = true;
            return column.last = place;
        }
        at = (at + 1) & mask;
    }
    column.add(value);
    table[at] = quint32(count + 1);
    column.lastValue = std::move(value);
    column.any = true;
    return column.last = quint32(count);
}

void SavedData::addRow(std::vector<FValue>& row) {
    const size_t width = size_t(columns.size());
    Q_ASSERT(row.size() == width);
    if (!values_)
        values_ = std::make_shared<std::vector<Column>>();
    if (values_->size() != width)
        values_->resize(width);
    for (size_t c = 0; c < width; ++c)
        open_.push_back(placeOf((*values_)[c], row[c]));
    if (++rows_ % blockRows_ == 0)
        packBlock();
}

std::shared_ptr<const SavedData> SavedData::inOrder(const std::vector<int>& order) const {
    auto out = std::make_shared<SavedData>();
    out->columns = columns;
    out->values_ = values_;
    const size_t width = size_t(columns.size());
    // A stretch of the new order at a time: its rows read in the order
    // they stand here, each block once, into the stretch's places.
    const size_t stretch =
        qMax<size_t>(1, (size_t(1) << 18) / qMax<size_t>(1, width) / blockRows_) * blockRows_;
    std::vector<std::pair<quint32, quint32>> byRow; // (row here, position in the stretch)
    std::vector<quint32> places;
    for (size_t first = 0; first < order.size(); first += stretch) {
        const size_t count = qMin(stretch, order.size() - first);
        byRow.clear();
        for (size_t i = 0; i < count; ++i)
            byRow.emplace_back(quint32(order[first + i]), quint32(i));
        std::sort(byRow.begin(), byRow.end());
        places.assign(count * width, 0);
        for (const auto& [row, at] : byRow)
            for (size_t c = 0; c < width; ++c)
                places[size_t(at) * width + c] = place(row, c);
        for (size_t i = 0; i < count; ++i) {
            out->open_.insert(out->open_.end(), places.begin() + qsizetype(i * width),
                              places.begin() + qsizetype((i + 1) * width));
            if (++out->rows_ % out->blockRows_ == 0)
                out->packBlock();
        }
    }
    out->shrink();
    return out;
}

void SavedData::packBlock() {
    const size_t width = size_t(columns.size());
    if (width == 0) {
        ++packedBlocks_;
        return;
    }
    quint64 at = 0;
    const size_t first = base_.size();
    for (size_t c = 0; c < width; ++c) {
        quint32 low = open_[c], high = open_[c];
        for (size_t r = 1; r < blockRows_; ++r) {
            const quint32 p = open_[r * width + c];
            low = qMin(low, p);
            high = qMax(high, p);
        }
        unsigned bits = 0;
        while (bits < 32 && (quint64(high - low) >> bits) != 0)
            ++bits;
        base_.push_back(low);
        bits_.push_back(quint8(bits));
        start_.push_back(quint32(at));
        at += quint64(blockRows_) * bits;
    }
    // A word more than the bits take: a place read across two words never
    // reads past the end.
    std::vector<quint64> packed(size_t((at + 63) / 64) + 1, 0);
    for (size_t c = 0; c < width; ++c) {
        const size_t k = first + c;
        const unsigned bits = bits_[k];
        if (bits == 0)
            continue;
        for (size_t r = 0; r < blockRows_; ++r) {
            const quint64 v = open_[r * width + c] - base_[k];
            const quint64 bit = start_[k] + quint64(r) * bits;
            const size_t word = size_t(bit >> 6);
            const unsigned shift = unsigned(bit & 63);
            packed[word] |= v << shift;
            if (shift + bits > 64)
                packed[word + 1] |= v >> (64 - shift);
        }
    }
    const qint64 bytes = qint64(packed.size() * sizeof(quint64));
    blockAt_.push_back(quint64(file().append(reinterpret_cast<const char*>(packed.data()), bytes)));
    blockWords_.push_back(quint32(packed.size()));
    ++packedBlocks_;
    open_.clear();
}

const quint64* SavedData::blockWords(size_t block) const {
    File& f = *file_;
    File::Slot* slot = nullptr;
    for (File::Slot& s : f.blocks)
        if (s.block == block) {
            slot = &s;
            break;
        }
    if (!slot) {
        slot = &*std::min_element(
            f.blocks.begin(), f.blocks.end(),
            [](const File::Slot& a, const File::Slot& b) { return a.used < b.used; });
        slot->block = size_t(-1);
        slot->words.resize(blockWords_[block]);
        f.read(qint64(blockAt_[block]), reinterpret_cast<char*>(slot->words.data()),
               qint64(slot->words.size() * sizeof(quint64)));
        slot->block = block;
    }
    slot->used = ++f.clock;
    return slot->words.data();
}

quint32 SavedData::place(size_t row, size_t column) const {
    const size_t width = size_t(columns.size());
    const size_t block = row / blockRows_;
    if (block == packedBlocks_)
        return open_[(row % blockRows_) * width + column];
    const size_t k = block * width + column;
    const unsigned bits = bits_[k];
    if (bits == 0)
        return base_[k];
    const quint64* words = blockWords(block);
    const quint64 bit = start_[k] + quint64(row % blockRows_) * bits;
    const size_t word = size_t(bit >> 6);
    const unsigned shift = unsigned(bit & 63);
    quint64 v = words[word] >> shift;
    if (shift + bits > 64)
        v |= words[word + 1] << (64 - shift);
    return base_[k] + quint32(v & ((quint64(1) << bits) - 1));
}

void SavedData::shrink() {
    std::vector<Column> none;
    open_.shrink_to_fit();
    base_.shrink_to_fit();
    bits_.shrink_to_fit();
    start_.shrink_to_fit();
    blockAt_.shrink_to_fit();
    blockWords_.shrink_to_fit();
    for (Column& column : values_ ? *values_ : none) {
        column.at.shrink_to_fit();
        if (!column.pages.empty())
            column.pages.back().squeeze();
        column.table = {};
        column.any = false;
        column.lastValue = FValue();
    }
}

} // namespace report

namespace report::layout {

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
    QString value;
    switch (v.type) {
    case FValue::Text:
        value = v.text.toLower();
        break;
    case FValue::Date:
        value = QString::number(v.date.toJulianDay());
        break;
    case FValue::Bool:
        value = v.b ? QStringLiteral("1") : QStringLiteral("0");
        break;
    case FValue::Number:
        value = QString::number(v.num, 'g', 17);
        break;
    case FValue::Null:
        break;
    }
    return QString::number(int(v.type)) + QLatin1Char(':') + value;
}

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

class RowContext : public formula::Context {
public:
    RowContext(Run& run, int row, int begin, int end, bool printed = false)
        : run_(run), row_(row), begin_(begin), end_(end), printed_(printed) {}

    FValue field(const QString& ref) override {
        if (row_ < 0)
            return {};
        auto known = run_.indexByName.find(ref);
        int c = known != run_.indexByName.end() ? known->second : -1;
        if (c < 0) {
            c = run_.index.value(ref, -1);
            if (c < 0)
                fail(*run_.report, rerr::UnknownField,
                     QStringLiteral("the field {%1} is not read by the report").arg(ref));
            if (!ref.isEmpty())
                run_.indexByName.emplace(ref, c);
        }
        return run_.data->value(size_t(row_), size_t(c));
    }
    FValue formula(const QString& name) override {
        auto known = run_.formulaByName.find(name);
        NodePtr node = known != run_.formulaByName.end() ? known->second : NodePtr();
        if (!node) {
            auto it = run_.formulas.constFind(name);
            if (it == run_.formulas.constEnd())
                fail(*run_.report, rerr::FormulaError,
                     QStringLiteral("the formula {@%1} is not in the report").arg(name));
            node = *it;
            if (!name.isEmpty())
                run_.formulaByName.emplace(name, node);
        }
        if (++depth_ > 50)
            throw formula::FormulaRuntime{
                QStringLiteral("The formula {@%1} refers to itself").arg(name)};
        FValue v = formula::evaluate(node, *this);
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
    QString dateText(const QDate& date) override {
        const Report::Impl& d = *run_.d;
        if (d.dateOrder >= 0)
            return run_.office.laidOutDate(date, d.dateOrder, d.dateSep1, d.dateSep2);
        return run_.office.dateText(date);
    }
    QString numberText(double value, int decimals) override {
        return printed_ ? run_.office.numberText(value, decimals, false)
                        : formula::Context::numberText(value, decimals);
    }

private:
    Run& run_;
    int row_;
    int begin_, end_; // positions in run_.order
    bool printed_;
    int depth_ = 0;
};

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
    for (const Group& g : d.groups) {
        collect(run, g.sortBy, fields, formulas);
        collect(run, g.key, fields, formulas);
    }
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

// Every field must name a table of the report.
void checkAliases(const Report& r, const Report::Impl& d, const QStringList& fields) {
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
}

// Runs on the rows kept from the last run, each field read among them.
void useSaved(Run& run, const QStringList& fields, const NodePtr& selection) {
    Report::Impl& d = *run.d;
    for (const QString& f : fields) {
        const int c = int(d.saved->columns.indexOf(f));
        if (c < 0)
            fail(*run.report, rerr::UnknownField,
                 QStringLiteral("the saved data holds no field {%1}").arg(f));
    }
    run.data = d.saved;
    for (int i = 0; i < d.saved->columns.size(); ++i)
        run.index.insert(d.saved->columns[i], i);
    run.recordRest = selection;
}

// The tables: each pointed at an open database at run time, one database
// for the report.
db::Database* reportDatabase(const Report& r, const Report::Impl& d) {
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
    return database;
}

struct TableColumns {
    QHash<QString, QStringList> columnsOf; // alias (lower) -> field names (lower)
    // Of the tables proper (not stored queries): "alias.field" -> type, for
    // the record selection the query decides.
    QHash<QString, db::DataType> typeOf;
};

// Each table and field of the report, as the database has them.
TableColumns readColumns(const Report& r, const Report::Impl& d, db::Database* database,
                         const QStringList& fields) {
    TableColumns tc;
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
                        tc.typeOf.insert(t.alias().toLower() + QLatin1Char('.') + fi.name.toLower(),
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
            tc.columnsOf.insert(t.alias().toLower(), cols);
        }
    } catch (const db::EngineError& e) {
        fail(r, rerr::DataError,
             QStringLiteral("reading the tables failed: %1").arg(e.description()));
    }
    for (const QString& f : fields) {
        const QString alias = f.section(QLatin1Char('.'), 0, 0);
        const QString name = f.section(QLatin1Char('.'), 1);
        if (!tc.columnsOf.value(alias).contains(name))
            fail(r, rerr::UnknownField,
                 QStringLiteral("the field {%1} is not in the table %2 of the database")
                     .arg(f, alias));
    }
    return tc;
}

// The data query: a column per field read, from the report's tables, with
// the record selection as its WHERE as far as the query can decide it (the
// values bound); the rest is worked out on the rows read.
QString dataQuery(Run& run, const QStringList& fields, const NodePtr& selection,
                  const TableColumns& tc, formula::SqlSelection& where) {
    Report::Impl& d = *run.d;
    QStringList select;
    for (int i = 0; i < fields.size(); ++i) {
        const QString alias = fields[i].section(QLatin1Char('.'), 0, 0);
        const QString name = fields[i].section(QLatin1Char('.'), 1);
        select << QStringLiteral("[%1].[%2] AS c%3").arg(alias, name).arg(i);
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
    where = formula::toSql(
        selection,
        [&](const QString& ref) -> std::optional<formula::SqlColumn> {
            auto it = tc.typeOf.constFind(ref);
            if (it == tc.typeOf.constEnd())
                return std::nullopt;
            return formula::SqlColumn{
                QStringLiteral("[%1].[%2]")
                    .arg(ref.section(QLatin1Char('.'), 0, 0), ref.section(QLatin1Char('.'), 1)),
                *it};
        },
        [&](const QString& name) { return run.formulas.value(name); });
    QString sql = QStringLiteral("SELECT %1 FROM %2").arg(select.join(QStringLiteral(", ")), from);
    if (!where.where.isEmpty())
        sql += QStringLiteral(" WHERE ") + where.where;
    if (!where.parameters.isEmpty())
        sql = where.parameters + QLatin1Char(' ') + sql;
    return sql;
}

// Each row goes straight from the file into the report's one copy.
void readRows(const Report& r, db::Database* database, const QString& sql,
              const formula::SqlSelection& where, int columns, SavedData& out) {
    try {
        std::unique_ptr<db::RowReader> rs;
        if (where.values.empty()) {
            rs = database->openReader(sql);
        } else {
            db::QueryDef q = database->createQueryDef(QString(), sql);
            for (size_t i = 0; i < where.values.size(); ++i)
                q.setParameter(where.names[int(i)], where.values[i]);
            rs = q.openReader();
        }
        std::vector<FValue> vals(static_cast<size_t>(columns));
        while (rs->next()) {
            for (int i = 0; i < columns; ++i)
                vals[size_t(i)] = fromDb(rs->field(i));
            out.addRow(vals);
        }
        out.shrink();
    } catch (const db::EngineError& e) {
        fail(r, rerr::DataError,
             QStringLiteral("reading the data failed: %1 (%2)").arg(e.description(), sql));
    }
}

} // namespace

int plainColumn(const Run& run, const NodePtr& node) {
    if (!node || node->op != formula::Op::Field)
        return -1;
    return run.index.value(node->name, -1);
}

FValue evalIn(Run& run, const NodePtr& node, int row, int begin, int end, const QString& text,
              bool printed) {
    RowContext cx(run, row, begin, end, printed);
    try {
        return formula::evaluate(node, cx);
    } catch (const formula::FormulaRuntime& e) {
        fail(*run.report, rerr::FormulaError,
             QStringLiteral("the formula \"%1\" cannot be worked out: %2").arg(text, e.message));
    }
}

void fetch(Run& run) {
    Report& r = *run.report;
    Report::Impl& d = *run.d;
    const QStringList fields = usedFields(run);
    for (const FormulaField& f : d.formulas)
        run.formulas.insert(formulaKey(f.name()), run.parsedText(f.text()));
    checkAliases(r, d, fields);

    const NodePtr selection =
        d.recordSelection.trimmed().isEmpty() ? NodePtr() : run.parsedText(d.recordSelection);
    if (d.saved) {
        useSaved(run, fields, selection);
        return;
    }

    db::Database* database = reportDatabase(r, d);
    const TableColumns tc = readColumns(r, d, database, fields);
    auto sd = std::make_shared<SavedData>();
    for (int i = 0; i < fields.size(); ++i) {
        sd->columns << fields[i];
        run.index.insert(fields[i], i);
    }
    formula::SqlSelection where;
    const QString sql = dataQuery(run, fields, selection, tc, where);
    run.recordRest = where.rest;
    readRows(r, database, sql, where, int(fields.size()), *sd);
    // What was read is kept as the report's saved data until discarded.
    run.data = sd;
    d.saved = std::move(sd);
}

namespace {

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
};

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
        for (int i : order) {
            FValue v = sortKey(evalIn(run, key.node, i, 0, 0, key.text));
            const QString id = identityOf(v);
            if (!rk.seen.contains(id)) {
                rk.seen.insert(id, int(distinct.size()));
                distinct.push_back(std::move(v));
            }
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
