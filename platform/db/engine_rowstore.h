// The rows a recordset has read: each packed into blocks its recordset's rows
// share, and the chunked list of them (engine internals; not for use outside
// platform/db).
#pragma once

#include "platform/db/engine_sqlite.h"

#include <sqlite3.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace db::detail {

// A row as read: its columns packed as SQLite gave them (a tag byte, then
// the number or the UTF-8 text) into the blocks its recordset's rows share,
// turned into values only when a field is read. A large list thus costs
// neither an allocation a value nor one a text, nor one a row. A row written
// through the recordset keeps the values it was given instead, apart from the
// rows, so that a row stays a few plain bytes.
struct RowData {
    sqlite3_int64 rowid = 0;
    const char* packed = nullptr;
    std::int32_t written = -1; // when not negative, the row's values (RecordsetData::written)
    bool deleted = false;
};

// A recordset's rows in chunks: a long list grows without copying the rows
// it holds into ever larger arrays, each of them memory the system has to
// hand over anew. The first chunk grows as a short list needs.
class RowList {
public:
    std::size_t size() const { return size_; }
    RowData& operator[](std::size_t i) { return chunks_[i / ChunkRows][i % ChunkRows]; }
    const RowData& operator[](std::size_t i) const { return chunks_[i / ChunkRows][i % ChunkRows]; }
    void push_back(const RowData& r) {
        if (chunks_.empty() || chunks_.back().size() == ChunkRows) {
            chunks_.emplace_back();
            if (chunks_.size() > 1) {
                chunks_.back().reserve(ChunkRows);
            }
        }
        chunks_.back().push_back(r);
        ++size_;
    }
    // Frees the rows.
    void clear() {
        std::vector<std::vector<RowData>>().swap(chunks_);
        size_ = 0;
    }

private:
    static constexpr std::size_t ChunkRows = 2048;
    std::vector<std::vector<RowData>> chunks_;
    std::size_t size_ = 0;
};

// A packed column's tag byte. Text of up to ShortTextMax bytes, the most
// that lists hold, has its length in the tag: a short text costs one byte
// more than its UTF-8.
enum : unsigned char {
    PackedNull,
    PackedInteger,      // 8 bytes
    PackedSmallInteger, // 4 bytes: one that fits
    PackedReal,         // 8 bytes
    PackedBlob,         // the blob read as a number (8 bytes), its length (4 bytes), its bytes
    PackedText,         // its length (4 bytes), its bytes
    PackedShortText,    // its bytes; the length is the tag less this
};
constexpr std::size_t ShortTextMax = 255 - PackedShortText;

// The blocks a recordset's packed rows lie in, small for a short list and
// larger as the list grows. A row is packed straight into the current
// block, moving to a new one when it does not fit, and is kept there or
// given up once whole.
class RowStore {
public:
    RowStore() = default;
    RowStore(const RowStore&) = delete;
    RowStore& operator=(const RowStore&) = delete;

    char* room(std::size_t n) {
        if (used_ + n > free_) {
            grow(used_ + n);
        }
        char* at = start_ + used_;
        used_ += n;
        return at;
    }

    // The row being packed.
    const char* rowBytes() const { return start_; }
    std::size_t rowSize() const { return used_; }
    // Keeps the row being packed; null for a row of no columns.
    const char* keep() {
        if (used_ == 0) {
            return nullptr;
        }
        const char* at = start_;
        start_ += used_;
        free_ -= used_;
        used_ = 0;
        return at;
    }
    // Gives up the row being packed.
    void drop() { used_ = 0; }
    void clear() {
        std::vector<std::unique_ptr<char[]>>().swap(blocks_);
        size_ = free_ = used_ = held_ = 0;
        start_ = nullptr;
    }
    // The bytes of all blocks.
    std::size_t bytes() const { return held_; }

private:
    void grow(std::size_t needed);

    std::vector<std::unique_ptr<char[]>> blocks_;
    std::size_t size_ = 0; // of the current block
    std::size_t free_ = 0; // in it, from start_
    std::size_t used_ = 0; // by the row being packed
    std::size_t held_ = 0; // by all blocks
    char* start_ = nullptr;
};

// Packs `count` columns of the statement's current row, from `first` on,
// into the row being packed.
void packColumns(RowStore& out, sqlite3_stmt* s, int first, int count);
// The packed column at `p`, pointing into the row's block; `p` moves on to
// the next column. Inline: a list reads it for every field.
inline RawColumn unpackColumn(const char*& p) {
    RawColumn c;
    const unsigned char tag = static_cast<unsigned char>(*p++);
    switch (tag) {
    case PackedInteger:
        c.type = SQLITE_INTEGER;
        std::memcpy(&c.integer, p, sizeof c.integer);
        c.real = double(c.integer);
        p += sizeof c.integer;
        break;
    case PackedSmallInteger: {
        std::int32_t i = 0;
        std::memcpy(&i, p, sizeof i);
        c.type = SQLITE_INTEGER;
        c.integer = i;
        c.real = double(i);
        p += sizeof i;
        break;
    }
    case PackedReal:
        c.type = SQLITE_FLOAT;
        std::memcpy(&c.real, p, sizeof c.real);
        p += sizeof c.real;
        break;
    case PackedText:
    case PackedBlob: {
        c.type = tag == PackedText ? SQLITE_TEXT : SQLITE_BLOB;
        if (tag == PackedBlob) {
            std::memcpy(&c.real, p, sizeof c.real);
            p += sizeof c.real;
        }
        std::int32_t n = 0;
        std::memcpy(&n, p, sizeof n);
        p += sizeof n;
        c.text = p;
        c.bytes = n;
        p += n;
        break;
    }
    case PackedNull:
        c.type = SQLITE_NULL;
        break;
    default:
        c.type = SQLITE_TEXT;
        c.text = p;
        c.bytes = int(tag - PackedShortText);
        p += c.bytes;
        break;
    }
    return c;
}

// Whether two texts of `size` bytes, from one to two words long, are the
// same: their first and last words, which overlap when `size` is under two.
template <typename Word> inline bool sameEnds(const char* a, const char* b, int size) {
    Word a1, a2, b1, b2;
    std::memcpy(&a1, a, sizeof(Word));
    std::memcpy(&b1, b, sizeof(Word));
    std::memcpy(&a2, a + size - int(sizeof(Word)), sizeof(Word));
    std::memcpy(&b2, b + size - int(sizeof(Word)), sizeof(Word));
    return ((a1 ^ b1) | (a2 ^ b2)) == 0;
}

// Whether two texts of `size` bytes are the same: a short text, what lists
// mostly hold, is compared a word or two at a time without a call.
inline bool sameBytes(const char* a, const char* b, int size) {
    if (size >= 8 && size <= 16)
        return sameEnds<std::uint64_t>(a, b, size);
    if (size >= 4 && size < 8)
        return sameEnds<std::uint32_t>(a, b, size);
    return std::memcmp(a, b, std::size_t(size)) == 0;
}

// Moves `p` past the packed column at it.
inline void skipColumn(const char*& p) {
    const unsigned char tag = static_cast<unsigned char>(*p++);
    std::int32_t n = 0;
    switch (tag) {
    case PackedNull:
        break;
    case PackedInteger:
    case PackedReal:
        p += 8;
        break;
    case PackedSmallInteger:
        p += 4;
        break;
    case PackedBlob:
        p += 8;
        [[fallthrough]];
    case PackedText:
        std::memcpy(&n, p, sizeof n);
        p += sizeof n + std::size_t(n);
        break;
    default:
        p += tag - PackedShortText;
        break;
    }
}

} // namespace db::detail
