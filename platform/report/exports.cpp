// The export writers: comma-separated values, fixed-width text, rich text
// (also under the Word choice), one self-contained HTML file, and an Excel
// workbook through libxlsxwriter. Each reads the laid-out pages.
#include "platform/db/rounding.h"
#include "platform/report/layout_run.h"
#include "platform/report/model.h"
#include "platform/report/textlayouts.h"
#include "platform/ui/files.h"
#include "platform/ui/localeformats.h"
#include "platform/ui/savefile.h"
#include "platform/ui/textdirection.h"

#include <QDir>
#include <QFile>
#include <QFontMetricsF>
#include <QHash>
#include <QStringConverter>
#include <QTextStream>

#include <xlsxwriter.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <tuple>

#include <locale.h>
#include <poll.h>
#include <pthread.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace report {

namespace {

// The steps that go through a long table ask whether the program is ending
// every so many of its rows: a load of a flag, nothing beside a row's work.
constexpr size_t RowsBetweenChecks = 1024;

// The folders a workbook is built in, in the temporary folder, are named so.
const QString WorkbookFolderStem = QStringLiteral("brevalto-");

[[noreturn]] void writeFailed(const Report& r, const QString& path, const QString& why) {
    throw ReportError(rerr::ExportFailed, QStringLiteral("Report file %1: the export file %2 "
                                                         "cannot be written: %3")
                                              .arg(r.fileName(), path, why));
}

} // namespace

// Every export file, and the PDF, goes to the disk here: whole or not at all.
ExportFile::ExportFile(const Report& report, const QString& path) : report_(report), path_(path) {
    // A workbook's folder that a program killed while building it left
    // behind goes with the next output.
    ui::removeAbandonedWorkFolders(ui::temporaryFolder(), WorkbookFolderStem);
    try {
        saver_ = std::make_unique<ui::FileSaver>(path);
    } catch (const ui::FileWriteError& e) {
        writeFailed(report_, path_, e.reason());
    }
}

ExportFile::~ExportFile() = default;

void ExportFile::write(QByteArrayView bytes) {
    try {
        saver_->write(bytes);
    } catch (const ui::FileWriteError& e) {
        writeFailed(report_, path_, e.reason());
    }
}

qint64 ExportFile::size() const {
    return saver_->size();
}

void ExportFile::finish() {
    try {
        // An ending signal that came after the last page was written (while
        // the file was flushed to the disk, which a busy disk makes long) is
        // heard before the file takes the earlier one's place.
        saver_->finish(layout::stopWhenEnding);
    } catch (const ui::FileWriteError& e) {
        writeFailed(report_, path_, e.reason());
    }
}

void saveExport(const Report& r, const QString& path, const QByteArray& bytes) {
    ExportFile file(r, path);
    file.write(bytes);
    file.finish();
}

namespace {

// The end record of a zip archive and the comment after it, at most.
constexpr qint64 ZipTail = 22 + 65535;

// A zip archive is whole when its end record lies at its end and the
// central directory it points at ends just before that record: `tail` is
// the archive's end from `at` on (ZipTail bytes, or the whole archive).
bool zipIsWhole(const QByteArray& tail, qint64 at) {
    constexpr int EndRecord = 22;
    if (tail.size() < EndRecord)
        return false;
    const qsizetype end = tail.lastIndexOf(QByteArrayLiteral("PK\x05\x06"));
    if (end < 0 || end + EndRecord > tail.size())
        return false;
    auto u32 = [&](qsizetype from) {
        const auto* b = reinterpret_cast<const uchar*>(tail.constData() + from);
        return quint32(b[0]) | quint32(b[1]) << 8 | quint32(b[2]) << 16 | quint32(b[3]) << 24;
    };
    const quint64 size = u32(end + 12), offset = u32(end + 16);
    return offset + size == quint64(at + end);
}

// The height of the first printed line of an item: the whole item when it
// is no taller than one line of its font, else that line. A text that wraps
// grows downwards from its first line, which stands level with the other
// items of its row whatever the number of lines below it.
class FirstLines {
public:
    int heightOf(const PlacedItem& it) {
        // An amount the page set smaller takes the line of the size its
        // format gives it, as its row's other fields do.
        if (it.formatPoints > 0) {
            FontSpec own = it.font;
            own.points = it.formatSize();
            return heightIn(it, own);
        }
        return heightIn(it, it.font);
    }

private:
    int heightIn(const PlacedItem& it, const FontSpec& font) {
        // The items of a section come in a few fonts, mostly one after
        // another in the same.
        if (last_ >= spacing_.size() || !(spacing_[last_].first == font)) {
            const auto known = std::find_if(spacing_.begin(), spacing_.end(),
                                            [&](const auto& f) { return f.first == font; });
            if (known == spacing_.end()) {
                const QFontMetricsF m(qfont(font));
                spacing_.emplace_back(font, qMax(1, int(m.height() + 0.5)));
                last_ = spacing_.size() - 1;
            } else {
                last_ = size_t(known - spacing_.begin());
            }
        }
        return qMax(1, qMin(it.h, spacing_[last_].second));
    }

    std::vector<std::pair<FontSpec, int>> spacing_;
    size_t last_ = 0;
};

// The items of one printed section split into the lines it prints (two
// items share a line when each one's first line has its middle within the
// other's first line), top to bottom, each sorted from left to right; added
// to `out`.
void splitLines(std::vector<const PlacedItem*>& items,
                std::vector<std::vector<const PlacedItem*>>& out, FirstLines& firstLines) {
    std::stable_sort(items.begin(), items.end(), [](const PlacedItem* a, const PlacedItem* b) {
        return a->y != b->y ? a->y < b->y : a->formatX() < b->formatX();
    });
    // Each item's first line, found once rather than at every comparison.
    const auto middleWithin = [](const PlacedItem* a, int aHeight, const PlacedItem* b,
                                 int bHeight) {
        const int middle = a->y + aHeight / 2;
        return middle >= b->y && middle < b->y + bHeight;
    };
    std::vector<std::vector<const PlacedItem*>> lines;
    std::vector<int> frontHeights; // of each line's first item
    for (const PlacedItem* it : items) {
        const int height = firstLines.heightOf(*it);
        size_t line = 0;
        while (line < lines.size() &&
               !(middleWithin(it, height, lines[line].front(), frontHeights[line]) &&
                 middleWithin(lines[line].front(), frontHeights[line], it, height)))
            ++line;
        if (line == lines.size()) {
            lines.push_back({it});
            frontHeights.push_back(height);
        } else {
            lines[line].push_back(it);
        }
    }
    for (auto& l : lines) {
        std::stable_sort(l.begin(), l.end(), [](const PlacedItem* a, const PlacedItem* b) {
            return a->formatX() < b->formatX();
        });
        out.push_back(std::move(l));
    }
}

// The lines of a table made from the printed sections: each section split
// into the lines it prints (splitLines), in print order, each sorted from left to
// right. A table has one heading row: the page header and footer come once,
// from the first page, and the page footer (the print date, the page count)
// stands below the table rather than among its rows. The pages are let go
// as they are read: the texts the table takes are kept in `kept`.
std::vector<std::vector<const PlacedItem*>> tableLines(const Report& r, bool groupAreasOnly,
                                                       std::deque<PlacedItem>& kept) {
    std::map<int, std::vector<const PlacedItem*>> sections;
    std::vector<const PlacedItem*> pageFooter;
    bool firstPage = true;
    eachPage(r, [&](const Page& p) {
        for (const PlacedItem& it : p.items) {
            // An empty field takes no cell: it would only push the item that
            // shares its column on to a row of its own.
            if (it.type != PlacedItem::Text || it.text.isEmpty())
                continue;
            if (groupAreasOnly && it.areaKind != area::GroupHeader &&
                it.areaKind != area::Details && it.areaKind != area::GroupFooter)
                continue;
            if (it.areaKind == area::PageHeader || it.areaKind == area::PageFooter) {
                if (!firstPage)
                    continue;
                if (it.areaKind == area::PageFooter) {
                    pageFooter.push_back(&kept.emplace_back(it));
                    continue;
                }
            }
            sections[it.row].push_back(&kept.emplace_back(it));
        }
        firstPage = false;
    });
    std::vector<std::vector<const PlacedItem*>> out;
    FirstLines firstLines;
    size_t done = 0;
    for (auto& [row, items] : sections) {
        if (++done % RowsBetweenChecks == 0)
            layout::stopWhenEnding();
        splitLines(items, out, firstLines);
    }
    if (!pageFooter.empty()) {
        out.emplace_back(); // a blank row parts the footer from the table
        splitLines(pageFooter, out, firstLines);
    }
    return out;
}

// The columns of a table made from the printed lines: one per distinct
// edge of the items' boxes in the format (the left edge, the right edge of
// right-aligned ones, the middle of centred ones), left to right: an amount
// the page widened or set smaller to fit keeps its field's column. Each
// item keeps its edge's
// column: an item that meets another of its line in one column goes to a
// row of its own below, never into the next column, so that a heading
// stays over its values.
struct ColumnGrid {
    std::vector<int> edges;
    std::vector<std::vector<const PlacedItem*>> cells; // per row, one per column

    explicit ColumnGrid(const std::vector<std::vector<const PlacedItem*>>& lines) {
        for (const auto& line : lines)
            for (const PlacedItem* it : line)
                edges.push_back(edgeOf(it));
        std::sort(edges.begin(), edges.end());
        mergeEdges(edges);
        for (size_t l = 0; l < lines.size(); ++l) {
            if ((l + 1) % RowsBetweenChecks == 0)
                layout::stopWhenEnding();
            addLine(edges, lines[l], cells);
        }
    }
    size_t columnCount() const { return edges.size(); }

    static int edgeOf(const PlacedItem* it) {
        const int x = it->formatX(), w = it->formatW();
        return it->align == Align::Right ? x + w : it->align == Align::Center ? x + w / 2 : x;
    }
    // Sorted edges less than 60 twips from the one kept before them go.
    static void mergeEdges(std::vector<int>& sorted) {
        sorted.erase(std::unique(sorted.begin(), sorted.end(),
                                 [](int a, int b) { return std::abs(a - b) < 60; }),
                     sorted.end());
    }
    static size_t columnOf(const std::vector<int>& edges, const PlacedItem* it) {
        const int e = edgeOf(it);
        size_t best = 0;
        for (size_t i = 0; i < edges.size(); ++i)
            if (std::abs(edges[i] - e) < std::abs(edges[best] - e))
                best = i;
        return best;
    }
    // The rows of one line added to `cells`.
    static void addLine(const std::vector<int>& edges, const std::vector<const PlacedItem*>& line,
                        std::vector<std::vector<const PlacedItem*>>& cells) {
        const size_t first = cells.size();
        cells.emplace_back(edges.size(), nullptr);
        for (const PlacedItem* it : line) {
            const size_t col = columnOf(edges, it);
            size_t row = first;
            while (row < cells.size() && cells[row][col])
                ++row;
            if (row == cells.size())
                cells.emplace_back(edges.size(), nullptr);
            cells[row][col] = it;
        }
    }
};

// Whether an item goes into the table the CSV export writes: a text of a
// group header, a details line or a group footer.
bool inGroupTable(const PlacedItem& it) {
    return it.type == PlacedItem::Text && !it.text.isEmpty() &&
           (it.areaKind == area::GroupHeader || it.areaKind == area::Details ||
            it.areaKind == area::GroupFooter);
}

// The CSV export's table made a printed section at a time, as ColumnGrid
// over tableLines(r, true) makes it whole: the pages hand their sections
// over in print order, so a long report's table is written as it is read
// rather than held. Each record of the table is given to `record` (null
// for an empty cell); false, with nothing given, when the sections do not
// come in their order.
template <typename Record> bool eachGroupTableRecord(const Report& r, Record&& record) {
    // The columns first, from a pass that needs no page numbers; then the
    // records, each page's as it is laid out again.
    std::set<int> distinct;
    int last = std::numeric_limits<int>::min();
    bool inOrder = true;
    eachPage(
        r,
        [&](const Page& p) {
            for (const PlacedItem& it : p.items) {
                if (!inGroupTable(it))
                    continue;
                inOrder = inOrder && it.row >= last;
                last = it.row;
                distinct.insert(ColumnGrid::edgeOf(&it));
            }
        },
        false);
    if (!inOrder)
        return false;
    std::vector<int> edges(distinct.begin(), distinct.end());
    ColumnGrid::mergeEdges(edges);
    std::vector<const PlacedItem*> section;
    std::vector<std::vector<const PlacedItem*>> lines;
    std::vector<std::vector<const PlacedItem*>> cells;
    FirstLines firstLines;
    const auto flush = [&] {
        if (section.empty())
            return;
        lines.clear();
        splitLines(section, lines, firstLines);
        section.clear();
        for (const auto& line : lines) {
            cells.clear();
            ColumnGrid::addLine(edges, line, cells);
            for (const auto& row : cells)
                record(row);
        }
    };
    // A printed section lies on one page: each is written before its page
    // goes.
    eachPage(r, [&](const Page& p) {
        for (const PlacedItem& it : p.items) {
            if (!inGroupTable(it))
                continue;
            if (!section.empty() && section.front()->row != it.row)
                flush();
            section.push_back(&it);
        }
        flush();
    });
    return true;
}

// A number as the report printed it, read off its text as the office's
// locale writes it: what stands before its digits (its sign apart), how
// many decimals it shows and whether its thousands are parted.
struct PrintedNumber {
    QString prefix;
    int decimals = 0;
    bool thousands = false;
};

// The signs a locale writes numbers with, asked of it once for a whole
// file: the system's locale answers each question anew.
struct NumberSigns {
    QString minus, point, group;
    explicit NumberSigns(const QLocale& locale)
        : minus(locale.negativeSign()), point(locale.decimalPoint()),
          group(locale.groupSeparator()) {}
};

PrintedNumber printedNumber(const PlacedItem& it, const NumberSigns& locale) {
    const QString& t = it.text;
    PrintedNumber n;
    qsizetype first = 0;
    while (first < t.size() && !t.at(first).isDigit())
        ++first;
    n.prefix = t.left(first);
    n.prefix.remove(locale.minus);
    n.prefix.remove(QLatin1Char('-'));
    const QString& point = locale.point;
    const qsizetype at = t.lastIndexOf(point);
    if (at >= first)
        while (at + point.size() + n.decimals < t.size() &&
               t.at(at + point.size() + n.decimals).isDigit())
            ++n.decimals;
    const QString& group = locale.group;
    n.thousands = !group.isEmpty() && t.indexOf(group, first) >= 0;
    return n;
}

// A number as a file writes it, whatever the locale printed it in: a full
// stop before the decimals it printed with, a comma between its thousands
// where it printed them parted, and the prefix printed before it ("-£12.50",
// "3,838.00" for the "3.838,00" printed in Germany).
QString fileNumber(const PlacedItem& it, const NumberSigns& locale) {
    const PrintedNumber n = printedNumber(it, locale);
    QLocale c = QLocale::c();
    c.setNumberOptions(n.thousands ? QLocale::DefaultNumberOptions : QLocale::OmitGroupSeparator);
    const QString digits =
        c.toString(db::roundHalfAway(std::abs(it.number), n.decimals), 'f', n.decimals);
    // A value that rounds to nought is written without its sign.
    const bool negative = it.number < 0 && std::any_of(digits.begin(), digits.end(), [](QChar d) {
                              return d.isDigit() && d != u'0';
                          });
    return (negative ? QStringLiteral("-") : QString()) + n.prefix + digits;
}

// A text that a spreadsheet would run as a formula (it begins with "=",
// "+", "-" or "@", or with a tab or carriage return that it drops before
// reading on) is written with a leading apostrophe. Read from a CSV file,
// the apostrophe is part of the cell's text and shows (LibreOffice Calc
// shows "'=SUM(A1)"): the cell holds text, never a formula, and the
// apostrophe tells the reader the text was kept from running. Numbers are
// written in the file's notation as they print otherwise: "-12,50" printed
// in Germany is "-12.50", and stays a number.
QString csvField(const PlacedItem& it, const QString& number) {
    QString s = it.numeric ? number : ui::withoutIsolates(it.text);
    if (!it.numeric && !s.isEmpty() && QStringView(u"=+-@\t\r").contains(s.at(0)))
        s.prepend(QLatin1Char('\''));
    if (s.contains(QLatin1Char(',')) || s.contains(QLatin1Char('"')) ||
        s.contains(QLatin1Char('\n')) || s.contains(QLatin1Char('\r'))) {
        s.replace(QLatin1String("\""), QLatin1String("\"\""));
        return QLatin1Char('"') + s + QLatin1Char('"');
    }
    return s;
}

QString rtfText(const QString& s) {
    QString out;
    for (const QChar c : s) {
        const ushort u = c.unicode();
        if (c == QLatin1Char('\\') || c == QLatin1Char('{') || c == QLatin1Char('}'))
            out += QLatin1Char('\\') + QString(c);
        else if (c == QLatin1Char('\n'))
            out += QLatin1String("\\line ");
        else if (u < 0x20)
            continue;
        else if (u < 0x80)
            out += c;
        else
            out += QStringLiteral("\\u%1?").arg(short(u));
    }
    return out;
}

} // namespace

void writeCsv(const Report& r, const QString& path) {
    // One record per printed section, every record as many fields as the
    // table has columns, so that a spreadsheet lines them up.
    ExportFile out(r, path);
    QString record;
    const NumberSigns locale(ui::formatLocale());
    // The amounts of a long report come back on many rows (a fee, a
    // total): each printed text of a value is written out once.
    constexpr qsizetype MaxNumbers = 1 << 14;
    QHash<std::pair<QString, quint64>, QString> numbers;
    const auto numberOf = [&](const PlacedItem& it) {
        quint64 bits = 0;
        std::memcpy(&bits, &it.number, sizeof bits);
        std::pair<QString, quint64> key(it.text, bits);
        if (const auto known = numbers.constFind(key); known != numbers.constEnd())
            return *known;
        if (numbers.size() >= MaxNumbers)
            numbers.clear();
        return *numbers.insert(std::move(key), fileNumber(it, locale));
    };
    const auto write = [&](const std::vector<const PlacedItem*>& cells) {
        record.clear();
        for (size_t i = 0; i < cells.size(); ++i) {
            if (i > 0)
                record += QLatin1Char(',');
            if (cells[i])
                record += csvField(*cells[i], cells[i]->numeric ? numberOf(*cells[i]) : QString());
        }
        record += QLatin1String("\r\n");
        out.write(record.toUtf8());
    };
    if (!eachGroupTableRecord(r, write)) {
        std::deque<PlacedItem> kept;
        const ColumnGrid grid(tableLines(r, true, kept));
        for (const auto& cells : grid.cells)
            write(cells);
    }
    out.finish();
}

void writeText(const Report& r, const QString& path) {
    constexpr int ColTwips = 120, LineTwips = 240;
    ExportFile file(r, path);
    QString out;
    bool firstPage = true;
    const PageSetup ps = const_cast<Report&>(r).pageSetup();
    eachPage(r, [&](const Page& p) {
        // Each item keeps its column; one that would reach into the item
        // before it moves right, so that at least one blank parts them.
        std::map<int, std::vector<const PlacedItem*>> items;
        for (const PlacedItem& it : p.items)
            if (it.type == PlacedItem::Text && !it.text.isEmpty())
                items[qMax(0, (it.y - ps.top) / LineTwips)].push_back(&it);
        std::map<int, QString> lines;
        for (auto& [line, onLine] : items) {
            std::stable_sort(onLine.begin(), onLine.end(),
                             [](const PlacedItem* a, const PlacedItem* b) { return a->x < b->x; });
            QString& l = lines[line];
            for (const PlacedItem* it : onLine) {
                const QString text =
                    QString(it->text).replace(QLatin1Char('\n'), QLatin1Char(' ')).trimmed();
                if (text.isEmpty())
                    continue;
                int col = qMax(0, (it->x - ps.left) / ColTwips);
                if (it->align == Align::Right)
                    col = qMax(0, (it->x + it->w - ps.left) / ColTwips - int(text.size()));
                else if (it->align == Align::Center)
                    col = qMax(0, (it->x + it->w / 2 - ps.left) / ColTwips - int(text.size()) / 2);
                int end = int(l.size());
                while (end > 0 && l.at(end - 1) == QLatin1Char(' '))
                    --end;
                if (end > 0)
                    col = qMax(col, end + 1);
                l.resize(col, QLatin1Char(' '));
                l += text;
            }
        }
        if (!firstPage)
            out += QLatin1Char('\f');
        firstPage = false;
        int last = 0;
        for (auto& [n, l] : lines) {
            while (last < n) {
                out += QLatin1String("\r\n");
                ++last;
            }
            // Trailing blanks go.
            int e = int(l.size());
            while (e > 0 && l.at(e - 1) == QLatin1Char(' '))
                --e;
            out += l.left(e);
        }
        out += QLatin1String("\r\n");
        file.write(out.toUtf8());
        out.clear();
    });
    file.finish();
}

void writeRtf(const Report& r, const QString& path) {
    ExportFile file(r, path);
    const PageSetup ps = const_cast<Report&>(r).pageSetup();
    QString out = QStringLiteral("{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1"
                                 "{\\fonttbl{\\f0\\fswiss Arial;}}\r\n");
    // Each page's lines stand where the layout put them: a paragraph's space
    // before is the distance from the line above, and its line height is
    // exact, so a word processor fits the page as the layout did. The bottom
    // margin leaves a little slack for the processor's rounding, so a full
    // page never spills onto one more.
    constexpr int Slack = 240;
    out += QStringLiteral("\\paperw%1\\paperh%2\\margl%3\\margr%4\\margt%5\\margb%6%7\r\n")
               .arg(ps.widthTwips)
               .arg(ps.heightTwips)
               .arg(ps.left)
               .arg(ps.right)
               .arg(ps.top)
               .arg(qMax(0, ps.bottom - Slack))
               .arg(ps.widthTwips > ps.heightTwips ? QStringLiteral("\\landscape") : QString());
    bool firstPage = true;
    eachPage(r, [&](const Page& p) {
        // A new page starts with its first paragraph (page break before):
        // a break of its own would sit in a paragraph that takes the space
        // before of the line above it, and push the page down.
        bool pageBreak = !firstPage;
        firstPage = false;
        // Items on one line (within 120 twips) make one paragraph, placed by
        // tab stops at their positions.
        std::map<int, std::vector<const PlacedItem*>> lines;
        for (const PlacedItem& it : p.items)
            if (it.type == PlacedItem::Text && !it.text.isEmpty())
                lines[it.y / 120].push_back(&it);
        int lastY = ps.top;
        for (auto& [key, items] : lines) {
            std::sort(items.begin(), items.end(),
                      [](const PlacedItem* a, const PlacedItem* b) { return a->x < b->x; });
            const int y = items.front()->y;
            // The tallest font sets the line height; the item with most lines
            // the number of lines.
            int lineHeight = 0, lineCount = 1;
            for (const PlacedItem* it : items) {
                lineHeight = qMax(lineHeight, int(it->font.points * 20 * 1.2 + 0.5));
                lineCount = qMax(lineCount, int(it->text.count(QLatin1Char('\n'))) + 1);
            }
            QString par =
                QStringLiteral("\\pard\\plain\\nowidctlpar\\f0\\sl-%1\\slmult0").arg(lineHeight);
            par += QStringLiteral("\\sb%1").arg(qMax(0, y - lastY));
            if (pageBreak)
                par += QLatin1String("\\pagebb");
            pageBreak = false;
            QString body;
            for (const PlacedItem* it : items) {
                const int rel = qMax(0, it->x - ps.left);
                if (it->align == Align::Right)
                    par += QStringLiteral("\\tqr\\tx%1").arg(rel + it->w);
                else if (it->align == Align::Center)
                    par += QStringLiteral("\\tqc\\tx%1").arg(rel + it->w / 2);
                else
                    par += QStringLiteral("\\tx%1").arg(qMax(1, rel));
                body += QStringLiteral("\\tab{\\fs%1%2%3 %4}")
                            .arg(int(it->font.points * 2 + 0.5))
                            .arg(it->font.bold ? QStringLiteral("\\b") : QString())
                            .arg(it->font.italic ? QStringLiteral("\\i") : QString())
                            .arg(rtfText(it->text));
            }
            out += par + QLatin1Char(' ') + body + QLatin1String("\\par\r\n");
            lastY = qMax(y, lastY) + lineHeight * lineCount;
        }
        if (pageBreak) // a page without text still starts a page
            out += QLatin1String("\\pard\\plain\\pagebb\\par\r\n");
        file.write(out.toLatin1());
        out.clear();
    });
    out += QLatin1String("}\r\n");
    file.write(out.toLatin1());
    file.finish();
}

void writeHtml(const Report& r, const QString& path) {
    ExportFile file(r, path);
    const PageSetup ps = const_cast<Report&>(r).pageSetup();
    auto px = [](int twips) { return QString::number(twips / 15.0, 'f', 1); };
    QString out =
        QStringLiteral("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>%1</title>\n"
                       "<style>body{background:#eee;font-family:sans-serif}"
                       ".page{position:relative;background:#fff;margin:12px auto;"
                       "width:%2px;height:%3px;box-shadow:0 0 4px #888;overflow:hidden}"
                       ".t{position:absolute;white-space:pre-wrap;margin:0}"
                       ".l{position:absolute;border:0;border-top:1px solid #000}"
                       ".b{position:absolute;border:1px solid #000}</style></head><body>\n")
            .arg(r.title().toHtmlEscaped(), px(ps.widthTwips), px(ps.heightTwips));
    int n = 0;
    eachPage(r, [&](const Page& p) {
        out += QStringLiteral("<div class=\"page\" id=\"page%1\">\n").arg(++n);
        for (const PlacedItem& it : p.items) {
            switch (it.type) {
            case PlacedItem::Text: {
                if (it.text.isEmpty())
                    break;
                const char* align = it.align == Align::Right
                                        ? "right"
                                        : (it.align == Align::Center ? "center" : "left");
                out += QStringLiteral("<p class=\"t\" style=\"left:%1px;top:%2px;width:%3px;"
                                      "font-size:%4pt;text-align:%5%6%7\">%8</p>\n")
                           .arg(px(it.x), px(it.y), px(it.w))
                           .arg(it.font.points)
                           .arg(QLatin1String(align))
                           .arg(it.font.bold ? QStringLiteral(";font-weight:bold") : QString())
                           .arg(it.font.italic ? QStringLiteral(";font-style:italic") : QString())
                           .arg(it.text.toHtmlEscaped());
                break;
            }
            case PlacedItem::Line:
                out += QStringLiteral("<hr class=\"l\" style=\"left:%1px;top:%2px;width:%3px\">\n")
                           .arg(px(it.x), px(it.y), px(qMax(it.w, 15)));
                break;
            case PlacedItem::Box:
                out +=
                    QStringLiteral("<div class=\"b\" "
                                   "style=\"left:%1px;top:%2px;width:%3px;height:%4px\"></div>\n")
                        .arg(px(it.x), px(it.y), px(it.w), px(it.h));
                break;
            }
        }
        out += QLatin1String("</div>\n");
        file.write(out.toUtf8());
        out.clear();
    });
    out += QLatin1String("</body></html>\n");
    file.write(out.toUtf8());
    file.finish();
}

namespace {

// The spreadsheet number format that shows a number as the report prints
// it: its decimals, thousands separators and prefix ("£"), read off the
// printed text. The format is written in the workbook's own notation; the
// spreadsheet shows it in its user's locale.
std::string numberFormatOf(const PlacedItem& it, const NumberSigns& locale) {
    const PrintedNumber n = printedNumber(it, locale);
    if (n.prefix.isEmpty() && n.decimals == 0 && !n.thousands)
        return {};
    QString f = n.thousands ? QStringLiteral("#,##0") : QStringLiteral("0");
    if (n.decimals > 0)
        f += QLatin1Char('.') + QString(n.decimals, QLatin1Char('0'));
    if (!n.prefix.isEmpty())
        f = QLatin1Char('"') + n.prefix + QLatin1Char('"') + f;
    return f.toStdString();
}

// The width a column needs, in twips: every number and date shows whole
// (a spreadsheet shows "###" for one that does not fit), and a text as far
// as the next cell of its row begins, running on into the empty cells
// between; the last text of a row runs on into the empty cells beside it.
std::vector<int> columnWidths(const ColumnGrid& grid) {
    std::vector<int> widths(grid.columnCount(), 0);
    constexpr int Padding = 150, DefaultWidth = 960; // a spreadsheet's column: 64 pixels
    QHash<QString, QFontMetricsF> metrics;
    // An amount the page set smaller is measured in its format's size.
    const auto measure = [&](const PlacedItem& it, const QString& text) {
        const QString key = it.font.family + QString::number(it.formatSize()) +
                            QLatin1Char(it.font.bold ? 'b' : '-');
        auto m = metrics.find(key);
        if (m == metrics.end()) {
            FontSpec own = it.font;
            own.points = it.formatSize();
            m = metrics.insert(key, QFontMetricsF(qfont(own)));
        }
        return int(m->horizontalAdvance(text) + 0.5) + Padding;
    };
    const auto nextOf = [](const std::vector<const PlacedItem*>& row, size_t c) {
        size_t next = c + 1;
        while (next < row.size() && !row[next])
            ++next;
        return next;
    };
    // Numbers, dates and the texts with a neighbour next to them first; then
    // the texts that run on widen their own column by what the columns they
    // run over lack.
    for (const bool spanning : {false, true}) {
        for (size_t r = 0; r < grid.cells.size(); ++r) {
            if ((r + 1) % RowsBetweenChecks == 0)
                layout::stopWhenEnding();
            const auto& row = grid.cells[r];
            for (size_t c = 0; c < row.size(); ++c) {
                const PlacedItem* it = row[c];
                if (!it)
                    continue;
                const size_t next = nextOf(row, c);
                if (it->date.isValid() || it->numeric) {
                    if (!spanning)
                        widths[c] = qMax(widths[c], measure(*it, it->date.isValid()
                                                                     ? QStringLiteral("00 Mmm 0000")
                                                                     : it->text));
                    continue;
                }
                if (next >= row.size() || spanning != (next > c + 1))
                    continue;
                const int need = qMin(it->formatW() + Padding, measure(*it, it->text));
                int room = 0;
                for (size_t k = c + 1; k < next; ++k)
                    room += widths[k] > 0 ? widths[k] : DefaultWidth;
                const int own = widths[c] > 0 ? widths[c] : DefaultWidth;
                if (need > own + room)
                    widths[c] = need - room;
            }
        }
    }
    return widths;
}

// The row of column headings to keep in sight: of the rows printed before
// the first details, the last made only of header texts that stands over at
// least half of the details' columns, when it stands over the whole sheet.
// -1 when there is none (a report of addresses, say, has no headings to keep
// in sight), and when such a row comes again further down: in letters (an
// invoice, a statement per family) each letter has its headings, and the
// first letter's kept in sight would stand over every other letter's lines.
int headingRowOf(const ColumnGrid& grid) {
    std::vector<char> detailsColumn(grid.columnCount(), 0);
    size_t firstDetails = grid.cells.size();
    for (size_t r = 0; r < grid.cells.size(); ++r)
        for (size_t c = 0; c < grid.columnCount(); ++c)
            if (const PlacedItem* it = grid.cells[r][c]; it && it->areaKind == area::Details) {
                detailsColumn[c] = 1;
                firstDetails = qMin(firstDetails, r);
            }
    const auto columns = size_t(std::count(detailsColumn.begin(), detailsColumn.end(), 1));
    const auto headings = [&](size_t r) {
        size_t items = 0, over = 0;
        bool header = true;
        for (size_t c = 0; c < grid.columnCount(); ++c) {
            const PlacedItem* it = grid.cells[r][c];
            if (!it)
                continue;
            ++items;
            over += size_t(detailsColumn[c]);
            header = header && !it->numeric &&
                     (it->areaKind == area::PageHeader || it->areaKind == area::GroupHeader);
        }
        return header && items >= 2 && over > 0 && over * 2 >= columns;
    };
    int heading = -1;
    for (size_t r = 0; r < firstDetails; ++r)
        if (headings(r))
            heading = int(r);
    for (size_t r = firstDetails; heading >= 0 && r < grid.cells.size(); ++r)
        if (headings(r))
            return -1;
    return heading;
}

// The workbook library writes its numbers (values, column widths, margins)
// through the C library's printf, which follows the numeric locale the
// program took from its environment: under a locale whose decimal sign is a
// comma it wrote "<v>100,5</v>", which spreadsheets misread or refuse. While
// it lives, this thread formats numbers as C does; other threads, and the
// locale the user's texts follow, are left alone.
class CNumericLocale {
public:
    CNumericLocale() {
        const locale_t base = duplocale(uselocale(locale_t(nullptr)));
        if (!base)
            return;
        own_ = newlocale(LC_NUMERIC_MASK, "C", base);
        if (!own_) {
            freelocale(base);
            return;
        }
        previous_ = uselocale(own_);
    }
    ~CNumericLocale() {
        if (!own_)
            return;
        uselocale(previous_);
        freelocale(own_);
    }
    CNumericLocale(const CNumericLocale&) = delete;
    CNumericLocale& operator=(const CNumericLocale&) = delete;
    // Whether numbers are written with a full stop now.
    static bool pointed() { return std::strcmp(localeconv()->decimal_point, ".") == 0; }

private:
    locale_t own_ = locale_t(nullptr);
    locale_t previous_ = locale_t(nullptr);
};

} // namespace

namespace {

// The workbook of the table written to `file`, built in the folder `folder`
// (the library writes only to a path of its own choosing, and keeps its
// parts in files of its own while it builds): an empty text, or why it
// could not be.
QByteArray buildWorkbook(const ColumnGrid& grid, const std::vector<int>& widths, int heading,
                         const NumberSigns& locale, const QByteArray& file,
                         const QByteArray& folder) {
    lxw_workbook_options options{};
    options.tmpdir = const_cast<char*>(folder.constData());
    lxw_workbook* wb = workbook_new_opt(file.constData(), &options);
    if (!wb)
        return "the workbook cannot be created";
    lxw_worksheet* ws = workbook_add_worksheet(wb, nullptr);
    // Formats by boldness, number format and alignment, made once each.
    std::map<std::tuple<bool, std::string, Align>, lxw_format*> formats;
    auto formatFor = [&](const PlacedItem& it, const std::string& numberFormat) -> lxw_format* {
        // Text stands as it prints; numbers and dates keep the spreadsheet's
        // own right alignment.
        const Align align = numberFormat.empty() && !it.numeric ? it.align : Align::Left;
        if (!it.font.bold && numberFormat.empty() && align == Align::Left)
            return nullptr;
        lxw_format*& f = formats[{it.font.bold, numberFormat, align}];
        if (!f) {
            f = workbook_add_format(wb);
            if (it.font.bold)
                format_set_bold(f);
            if (!numberFormat.empty())
                format_set_num_format(f, numberFormat.c_str());
            if (align == Align::Right)
                format_set_align(f, LXW_ALIGN_RIGHT);
            else if (align == Align::Center)
                format_set_align(f, LXW_ALIGN_CENTER);
        }
        return f;
    };
    // Column widths in the spreadsheet's unit, a digit's width: about seven
    // pixels of fifteen twips, plus five pixels of padding.
    for (size_t c = 0; c < widths.size(); ++c)
        if (widths[c] > 0)
            worksheet_set_column(ws, lxw_col_t(c), lxw_col_t(c),
                                 qMax(2.0, (widths[c] / 15.0 - 5) / 7.0), nullptr);
    for (size_t rowNo = 0; rowNo < grid.cells.size(); ++rowNo) {
        for (size_t c = 0; c < grid.columnCount(); ++c) {
            const PlacedItem* it = grid.cells[rowNo][c];
            if (!it)
                continue;
            const auto row = lxw_row_t(rowNo);
            const auto col = lxw_col_t(c);
            if (it->date.isValid()) {
                lxw_datetime d{it->date.year(), it->date.month(), it->date.day(), 0, 0, 0};
                worksheet_write_datetime(ws, row, col, &d, formatFor(*it, "dd mmm yyyy"));
            } else if (it->numeric) {
                worksheet_write_number(ws, row, col, it->number,
                                       formatFor(*it, numberFormatOf(*it, locale)));
            } else {
                const QByteArray t = ui::withoutIsolates(it->text).left(32000).toUtf8();
                worksheet_write_string(ws, row, col, t.constData(), formatFor(*it, {}));
            }
        }
    }
    // The heading row stays in sight while the rows below it scroll.
    if (heading >= 0)
        worksheet_freeze_panes(ws, lxw_row_t(heading + 1), 0);
    const lxw_error e = workbook_close(wb);
    return e == LXW_NO_ERROR ? QByteArray() : QByteArray(lxw_strerror(e));
}

const int EndingSignals[] = {SIGTERM, SIGHUP, SIGINT};

// A process made to build a workbook, stopped and waited for when let go
// before its end.
class Builder {
public:
    Builder(pid_t pid, int told) : pid_(pid), told_(told) {}
    ~Builder() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            wait();
        }
        ::close(told_);
    }
    Builder(const Builder&) = delete;
    Builder& operator=(const Builder&) = delete;
    int told() const { return told_; }
    // Its status, once it has ended.
    int wait() {
        int status = 0;
        while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
        pid_ = 0;
        return status;
    }

private:
    pid_t pid_;
    int told_;
};

// Runs `build`, which gives why it failed (empty when it did not), while
// the run listens for the program's end. The workbook library lays out
// every cell and compresses them as the workbook is closed: seconds for a
// long report with no point at which to ask. So a copy of this process made
// for it builds the workbook, while this one waits, asking as it waits:
// told to end, it stops the copy at once, and the run. The copy leaves the
// ending signals to this process, and ends with the thread that made it (a
// kill -9 included). Where no copy can be made, it is built here.
QByteArray buildListening(const std::function<QByteArray()>& build) {
    int told[2];
    if (::pipe2(told, O_CLOEXEC) != 0)
        return build();
    // The ending signals wait while the copy is made: a handler run in the
    // copy before it sets them back would speak for this process.
    sigset_t ending, before;
    sigemptyset(&ending);
    for (const int signal : EndingSignals)
        sigaddset(&ending, signal);
    pthread_sigmask(SIG_BLOCK, &ending, &before);
    const pid_t maker = ::getpid();
    const pid_t copy = ::fork();
    if (copy == 0) {
        ::close(told[0]);
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        for (const int signal : EndingSignals)
            ::signal(signal, SIG_DFL);
        pthread_sigmask(SIG_SETMASK, &before, nullptr);
        if (::getppid() != maker)
            ::_exit(1);
        QByteArray why;
        try {
            why = build();
        } catch (...) {
            why = "the workbook could not be built";
        }
        for (qsizetype at = 0; at < why.size();) {
            const ssize_t n = ::write(told[1], why.constData() + at, size_t(why.size() - at));
            if (n <= 0 && errno != EINTR)
                break;
            at += qMax<ssize_t>(n, 0);
        }
        ::_exit(why.isEmpty() ? 0 : 1);
    }
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    ::close(told[1]);
    if (copy < 0) {
        ::close(told[0]);
        return build();
    }
    Builder builder(copy, told[0]);
    QByteArray why;
    for (;;) {
        pollfd ready{builder.told(), POLLIN, 0};
        const int n = ::poll(&ready, 1, 10);
        layout::stopWhenEnding();
        if (n <= 0)
            continue;
        char said[512];
        const ssize_t got = ::read(builder.told(), said, sizeof said);
        if (got > 0)
            why.append(said, got);
        else if (got == 0 || errno != EINTR)
            break; // the copy has ended
    }
    const int status = builder.wait();
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
        return {};
    if (!why.isEmpty())
        return why;
    return WIFSIGNALED(status) ? QByteArrayLiteral("the workbook's builder was ended by signal ") +
                                     QByteArray::number(WTERMSIG(status))
                               : QByteArrayLiteral("the workbook could not be built");
}

} // namespace

void writeXlsx(const Report& r, const QString& path) {
    // The workbook is built in a folder of its own, and its bytes, once
    // known whole, go to the target through the one writer of export files.
    const QString temporaries = ui::temporaryFolder();
    std::unique_ptr<ui::WorkFolder> stage;
    QString staged;
    {
        // The table is let go once the workbook is built: what is left to do
        // after the run's last look at the program's end is the file's
        // taking its place.
        std::deque<PlacedItem> kept;
        const ColumnGrid grid(tableLines(r, false, kept));
        const NumberSigns locale(ui::formatLocale());
        const std::vector<int> widths = columnWidths(grid);
        const int heading = headingRowOf(grid);
        stage = std::make_unique<ui::WorkFolder>(temporaries, WorkbookFolderStem);
        if (!stage->isValid())
            writeFailed(
                r, path,
                QStringLiteral("no temporary folder for the workbook in %1 (%2)")
                    .arg(QDir::toNativeSeparators(temporaries), stage->errorString(temporaries)));
        staged = stage->path() + QStringLiteral("/book.xlsx");
        // Set here, not in the copy that builds the workbook, which takes
        // no lock another thread could have held as it was made.
        const CNumericLocale cNumbers;
        if (!CNumericLocale::pointed())
            writeFailed(r, path,
                        QStringLiteral("numbers cannot be written in the workbook's notation"));
        const QByteArray why = buildListening([&] {
            return buildWorkbook(grid, widths, heading, locale, QFile::encodeName(staged),
                                 QFile::encodeName(stage->path()));
        });
        if (!why.isEmpty())
            writeFailed(r, path, QString::fromUtf8(why));
    }
    QFile built(staged);
    if (!built.open(QIODevice::ReadOnly))
        writeFailed(r, path, built.errorString());
    const qint64 size = built.size();
    const qint64 tailAt = qMax<qint64>(0, size - ZipTail);
    if (!built.seek(tailAt) || !zipIsWhole(built.read(size - tailAt), tailAt) || !built.seek(0))
        writeFailed(r, path,
                    QStringLiteral("the workbook was not written whole (%1 bytes; the disk "
                                   "holding the temporary folder may be full)")
                        .arg(size));
    ExportFile file(r, path);
    qint64 copied = 0;
    while (copied < size) {
        layout::stopWhenEnding();
        const QByteArray piece = built.read(qMin<qint64>(size - copied, qint64(1) << 20));
        if (piece.isEmpty())
            writeFailed(r, path, built.errorString());
        file.write(piece);
        copied += piece.size();
    }
    file.finish();
}

} // namespace report
