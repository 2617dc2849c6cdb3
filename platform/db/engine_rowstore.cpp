#include "platform/db/engine_rowstore.h"

#include <algorithm>

namespace db::detail {

void RowStore::grow(std::size_t needed) {
    constexpr std::size_t First = 4 * 1024, Largest = 256 * 1024;
    size_ = std::max(needed, std::clamp(size_ * 2, First, Largest));
    auto block = std::make_unique_for_overwrite<char[]>(size_);
    if (used_ > 0) {
        std::memcpy(block.get(), start_, used_);
    }
    start_ = block.get();
    free_ = size_;
    held_ += size_;
    blocks_.push_back(std::move(block));
}

void packColumn(RowStore& out, sqlite3_stmt* s, int index) {
    const RawColumn c = rawColumn(s, index);
    switch (c.type) {
    case SQLITE_INTEGER:
        if (c.integer >= INT32_MIN && c.integer <= INT32_MAX) {
            out.tag(PackedSmallInteger);
            out.put(std::int32_t(c.integer));
        } else {
            out.tag(PackedInteger);
            out.put(c.integer);
        }
        break;
    case SQLITE_FLOAT:
        out.tag(PackedReal);
        out.put(c.real);
        break;
    case SQLITE_TEXT:
    case SQLITE_BLOB: {
        const std::size_t n = std::size_t(std::max(c.bytes, 0));
        if (c.type == SQLITE_TEXT && n <= ShortTextMax) {
            out.tag(static_cast<unsigned char>(PackedShortText + n));
        } else {
            out.tag(c.type == SQLITE_TEXT ? PackedText : PackedBlob);
            if (c.type == SQLITE_BLOB) {
                out.put(c.real);
            }
            out.put(std::int32_t(n));
        }
        if (n > 0) {
            std::memcpy(out.room(n), c.text, n);
        }
        break;
    }
    default:
        out.tag(PackedNull);
        break;
    }
}

RawColumn unpackColumn(const char*& p) {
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

} // namespace db::detail
