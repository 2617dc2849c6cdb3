/*
 * Packs SQLite columns into one contiguous run of bytes per row. packColumns reserves each
 * column's bytes through room(), which calls grow when the current block is too small. The layout
 * written here must match what unpackColumn and skipColumn read, since a packed row carries no
 * column count or offsets.
 */
#include "platform/db/engine_rowstore.h"

#include <algorithm>

namespace db::detail {

void RowStore::grow(std::size_t needed) {
    constexpr std::size_t First = 4 * 1024, Largest = 256 * 1024;
    // Sizes double from 4 KiB to 256 KiB, but a row needing 300,000 bytes gets a block of just
    // that.
    size_ = std::max(needed, std::clamp(size_ * 2, First, Largest));
    auto block = std::make_unique_for_overwrite<char[]>(size_);
    // Only the unfinished row moves; kept rows stay in their old blocks, so pointers to them
    // remain valid.
    if (used_ > 0) {
        std::memcpy(block.get(), start_, used_);
    }
    start_ = block.get();
    free_ = size_;
    held_ += size_;
    blocks_.push_back(std::move(block));
}

namespace {
// A tag and its fixed-size value, in one reservation.
template <class T> void putTagged(RowStore& out, unsigned char tag, const T& value) {
    char* at = out.room(1 + sizeof value);
    *at = char(tag);
    // Copied bytewise because the value after the tag may be unaligned.
    std::memcpy(at + 1, &value, sizeof value);
}
} // namespace

void packColumns(RowStore& out, sqlite3_stmt* s, int first, int count) {
    for (int index = first; index < first + count; ++index) {
        const RawColumn c = rawColumn(s, index);
        switch (c.type) {
        case SQLITE_INTEGER:
            if (c.integer >= INT32_MIN && c.integer <= INT32_MAX) {
                putTagged(out, PackedSmallInteger, std::int32_t(c.integer));
            } else {
                putTagged(out, PackedInteger, c.integer);
            }
            break;
        case SQLITE_FLOAT:
            putTagged(out, PackedReal, c.real);
            break;
        case SQLITE_TEXT:
        case SQLITE_BLOB: {
            const std::size_t n = std::size_t(std::max(c.bytes, 0));
            if (c.type == SQLITE_TEXT && n <= ShortTextMax) {
                // Three bytes of text take four: the tag is PackedShortText + 3.
                char* at = out.room(1 + n);
                *at++ = char(PackedShortText + n);
                if (n > 0) {
                    std::memcpy(at, c.text, n);
                }
                break;
            }
            const bool blob = c.type == SQLITE_BLOB;
            const auto length = std::int32_t(n);
            // Reserved at once, since another room() could move the row and leave `at` in the old
            // block.
            char* at = out.room(1 + (blob ? sizeof c.real : 0) + sizeof length + n);
            *at++ = char(blob ? PackedBlob : PackedText);
            if (blob) {
                std::memcpy(at, &c.real, sizeof c.real);
                at += sizeof c.real;
            }
            std::memcpy(at, &length, sizeof length);
            at += sizeof length;
            if (n > 0) {
                std::memcpy(at, c.text, n);
            }
            break;
        }
        default:
            *out.room(1) = char(PackedNull);
            break;
        }
    }
}

} // namespace db::detail
