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

} // namespace db::detail
