// A report's rows as read: each value held once, each row's places among
// its columns' values packed a block at a time, and the blocks kept in a
// temporary file with no name once the list is long.
#include "platform/report/Print_Seams.h"
#include "platform/report/layout_run.h"
#include "platform/report/tempfiles.h"
#include "platform/ui/savefile.h"

#include <QDir>
#include <QFile>
#include <QHash>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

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
    void open() {
        folder = temporaryFilesFolder();
        fd = openTemporaryFile(folder);
        if (fd < 0)
            failed(errno);
    }
    qint64 append(const char* data, qint64 size) {
        std::optional<int> error = temporaryWriteError(end + size);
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
    // The slot read from last: a row's fields are read one after another,
    // from the same block.
    Slot* last = nullptr;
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
    // Values read lately, by their places: a row's field is read by every
    // formula that names it (a pupil's birth date five times for the age),
    // and rows one after another mostly hold the same values; read again,
    // a value is the one made before, its text shared rather than copied
    // anew.
    static constexpr size_t ReadSlots = 64;
    struct Read {
        quint32 place = 0; // plus 1; 0: none yet
        FValue value;
    };
    mutable std::unique_ptr<Read[]> read;

    FValue value(quint32 place) const {
        if (!read)
            read = std::make_unique<Read[]>(ReadSlots);
        Read& slot = read[place % ReadSlots];
        if (slot.place != place + 1) {
            slot.value = get(place);
            slot.place = place + 1;
        }
        return slot.value;
    }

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
    // Whether the value at `place` is the very `v` (sameValue), read where
    // it stands rather than made again to be compared.
    bool holds(quint32 place, const FValue& v) const {
        const quint32 where = at[place];
        const char* p = pages[where >> 16].constData() + (where & 0xffff);
        if (FValue::Type(*p++) != v.type)
            return false;
        switch (v.type) {
        case FValue::Text: {
            qint32 length = 0;
            std::memcpy(&length, p, sizeof length);
            return length == v.text.size() && std::memcmp(p + sizeof length, v.text.constData(),
                                                          size_t(length) * sizeof(QChar)) == 0;
        }
        case FValue::Number:
            return std::memcmp(p, &v.num, sizeof v.num) == 0;
        case FValue::Date: {
            qint64 day = 0;
            std::memcpy(&day, p, sizeof day);
            return day == v.date.toJulianDay();
        }
        case FValue::Bool: {
            qint64 flag = 0;
            std::memcpy(&flag, p, sizeof flag);
            return (flag != 0) == v.b;
        }
        default:
            return true;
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
    heldBytes_ = keeping.heldBytes;
}
SavedData::~SavedData() = default;
SavedData::SavedData(SavedData&&) noexcept = default;
SavedData& SavedData::operator=(SavedData&&) noexcept = default;

SavedData::File& SavedData::file() {
    if (!file_) {
        auto made = std::make_unique<File>();
        made->open();
        made->blocks.resize(kept_);
        file_ = std::move(made);
    }
    return *file_;
}

size_t SavedData::valueCount(size_t column) const {
    return values_ && column < values_->size() ? (*values_)[column].at.size() : 0;
}

FValue SavedData::valueAt(size_t column, quint32 place) const {
    return (*values_)[column].value(place);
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
        if (column.holds(place, value)) {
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
    Q_ASSERT(ownsValues_); // a copy in another order is never added to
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
    out->ownsValues_ = false;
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
            placesOf(row, places.data() + size_t(at) * width);
        for (size_t i = 0; i < count; ++i) {
            out->open_.insert(out->open_.end(), places.begin() + qsizetype(i * width),
                              places.begin() + qsizetype((i + 1) * width));
            if (++out->rows_ % out->blockRows_ == 0)
                out->packBlock();
        }
    }
    out->shrinkPlaces();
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
    if (!file_ && (held_.size() + packed.size()) * sizeof(quint64) <= heldBytes_) {
        blockAt_.push_back(held_.size());
        held_.insert(held_.end(), packed.begin(), packed.end());
    } else {
        if (!file_)
            spillHeld();
        blockAt_.push_back(
            quint64(file().append(reinterpret_cast<const char*>(packed.data()), bytes)));
    }
    blockWords_.push_back(quint32(packed.size()));
    ++packedBlocks_;
    open_.clear();
}

void SavedData::spillHeld() {
    File& f = file();
    if (held_.empty())
        return;
    const auto at = quint64(f.append(reinterpret_cast<const char*>(held_.data()),
                                     qint64(held_.size() * sizeof(quint64))));
    for (quint64& block : blockAt_)
        block = at + block * sizeof(quint64);
    held_ = {};
}

const quint64* SavedData::blockWords(size_t block) const {
    if (!file_)
        return held_.data() + blockAt_[block];
    File& f = *file_;
    File::Slot* slot = f.last && f.last->block == block ? f.last : nullptr;
    if (!slot)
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
    f.last = slot;
    return slot->words.data();
}

namespace {
// A place packed in `bits` bits at `bit` of a block's words.
inline quint32 unpacked(const quint64* words, quint64 bit, unsigned bits) {
    const size_t word = size_t(bit >> 6);
    const unsigned shift = unsigned(bit & 63);
    quint64 v = words[word] >> shift;
    if (shift + bits > 64)
        v |= words[word + 1] << (64 - shift);
    return quint32(v & ((quint64(1) << bits) - 1));
}
} // namespace

quint32 SavedData::place(size_t row, size_t column) const {
    const size_t width = size_t(columns.size());
    const size_t block = row / blockRows_;
    if (block == packedBlocks_)
        return open_[(row % blockRows_) * width + column];
    const size_t k = block * width + column;
    const unsigned bits = bits_[k];
    if (bits == 0)
        return base_[k];
    return base_[k] +
           unpacked(blockWords(block), start_[k] + quint64(row % blockRows_) * bits, bits);
}

void SavedData::placesOf(size_t row, quint32* out) const {
    const size_t width = size_t(columns.size());
    const size_t block = row / blockRows_;
    if (block == packedBlocks_) {
        std::copy_n(open_.begin() + qsizetype((row % blockRows_) * width), width, out);
        return;
    }
    // The block's words looked up once for the whole row.
    const quint64* words = nullptr;
    const size_t first = block * width;
    const quint64 r = quint64(row % blockRows_);
    for (size_t c = 0; c < width; ++c) {
        const size_t k = first + c;
        const unsigned bits = bits_[k];
        if (bits == 0) {
            out[c] = base_[k];
            continue;
        }
        if (!words)
            words = blockWords(block);
        out[c] = base_[k] + unpacked(words, start_[k] + r * bits, bits);
    }
}

void SavedData::shrinkPlaces() {
    open_.shrink_to_fit();
    base_.shrink_to_fit();
    bits_.shrink_to_fit();
    start_.shrink_to_fit();
    blockAt_.shrink_to_fit();
    blockWords_.shrink_to_fit();
    held_.shrink_to_fit();
}

void SavedData::shrink() {
    shrinkPlaces();
    if (!values_ || !ownsValues_)
        return;
    for (Column& column : *values_) {
        column.at.shrink_to_fit();
        if (!column.pages.empty())
            column.pages.back().squeeze();
        column.table = {};
        column.any = false;
        column.lastValue = FValue();
    }
}

} // namespace report
