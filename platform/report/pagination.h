// A run's bands set on pages: page header and footer on every page, groups
// kept together where they fit, repeated headers on continuation pages, and
// page numbers counted within each group that numbers its own pages.
#pragma once

#include "platform/report/layout_bands.h"

#include <QFile>

#include <unordered_map>

namespace report::layout {

// Where a page stands among the pages: its number within its numbering
// (from 1) and which numbering (the groups that number their own pages
// each begin one).
struct PageNumber {
    int number = 0;
    int series = 0;
};
using NumberedSink = std::function<void(Page&, const PageNumber&)>;

// Lays the run's sections out and sets them on pages as they come, each
// page handed to `page` when it is finished and let go after: however long
// the report, one page is held at a time. With no `page`, the pages are
// only counted. "Page N of M" needs the count before the first page is
// handed over: `numbers`, counted by an earlier pass over the same run,
// fills in the page number fields; without it they are handed over unfilled.
// Returns the pages counted.
PageNumbers layOutPages(Run& run, const PageNumbers* numbers, const PageSink& page);
// The same, each page handed over with its number. With `running` and no
// `numbers`, the page number fields are filled in as the pages come and a
// page count field is left unfilled: for a report that prints no count.
PageNumbers layOutPages(Run& run, const PageNumbers* numbers, const NumberedSink& page,
                        bool running);

// Fills in a page's page number fields: page `number` of `of` (of < 0: not
// known, the count fields left as they are).
void numberPage(Page& page, int number, int of);

// Whether the report prints how many pages there are ("of M", the page
// count), which must be known before its first page is handed over. A
// subreport is taken to print it.
bool needsPageCount(const Report::Impl& d);

// Pages laid out once and kept in a temporary file, a page at a time, to be
// handed over again as they were: a report that prints its page count is
// laid out once to count its pages, and those pages, read back, are what it
// writes, rather than laid out (every formula evaluated, every text
// measured) a second time. The file is made as the rows' file is
// (tempfiles.h), in the same folder, and has no name: the system takes it
// back however the program ends.
class PageSpool {
public:
    // False when no temporary file could be made.
    bool open();
    // Writes a page after those before; false from the first write that
    // failed (a full disk) on, the file then given up.
    bool write(const Page& page, const PageNumber& number);
    // Whether every page written is in the file, those held back written
    // first: false once a write failed.
    bool ok() { return used_ == 0 ? ok_ : flush(); }
    // Hands every page written back in order. Throws ReportError when the
    // file cannot be read back.
    void replay(const NumberedSink& page);

private:
    // What items printed by one object share from row to row: all but
    // their height on the page, their text and value. An item names a
    // shape met before by its place in the order they were met.
    struct Shape {
        int type, align, x, w, h, areaKind, lineWidth, font;
        bool operator==(const Shape&) const = default;
    };
    struct ShapeHash {
        size_t operator()(const Shape& s) const noexcept;
    };

    bool flush();
    int fontIndex(const FontSpec& font);
    char* room(size_t bytes);

    QFile file_;
    std::vector<char> out_; // written and not yet in the file: its first `used_`
    size_t used_ = 0;
    std::vector<FontSpec> fonts_; // each font once: a shape names its font by place
    int lastFont_ = -1;
    std::unordered_map<Shape, int, ShapeHash> shapeAt_;
    std::vector<Shape> shapes_;
    // Per shape kept: the shape of the item that came after it last time
    // (-1: none yet); and that of the first item of the page before.
    std::vector<int> next_;
    int firstShape_ = -1;
    qint64 pages_ = 0;
    bool ok_ = false;
};

} // namespace report::layout
