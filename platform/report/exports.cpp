// The export writers: comma-separated values, fixed-width text, rich text
// (also under the Word choice), one self-contained HTML file, and an Excel
// workbook through libxlsxwriter. Each reads the laid-out pages.
#include "platform/report/model.h"

#include <QFile>
#include <QSaveFile>
#include <QStringConverter>
#include <QTextStream>

#include <xlsxwriter.h>

#include <algorithm>
#include <map>

namespace report {

namespace {

[[noreturn]] void writeFailed(const Report& r, const QString& path, const QString& why) {
    throw ReportError(rerr::ExportFailed, QStringLiteral("Report file %1: the export file %2 "
                                                         "cannot be written: %3")
                                              .arg(r.fileName(), path, why));
}

void saveText(const Report& r, const QString& path, const QByteArray& bytes) {
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        writeFailed(r, path, f.errorString());
    if (f.write(bytes) != bytes.size() || !f.commit())
        writeFailed(r, path, f.errorString());
}

const std::vector<Page>& pagesOf(const Report& r) {
    return ReportFile::impl(r).pages;
}

// The text items of the printed sections, one list per section in print
// order, each sorted from left to right.
std::vector<std::vector<const PlacedItem*>> sectionRows(const Report& r, bool groupAreasOnly) {
    std::map<int, std::vector<const PlacedItem*>> rows;
    for (const Page& p : pagesOf(r))
        for (const PlacedItem& it : p.items) {
            if (it.type != PlacedItem::Text)
                continue;
            if (groupAreasOnly && it.areaKind != area::GroupHeader &&
                it.areaKind != area::Details && it.areaKind != area::GroupFooter)
                continue;
            rows[it.row].push_back(&it);
        }
    std::vector<std::vector<const PlacedItem*>> out;
    for (auto& [row, items] : rows) {
        std::stable_sort(items.begin(), items.end(), [](const PlacedItem* a, const PlacedItem* b) {
            return a->y / 120 != b->y / 120 ? a->y < b->y : a->x < b->x;
        });
        out.push_back(items);
    }
    return out;
}

QString csvField(const QString& s) {
    if (s.contains(QLatin1Char(',')) || s.contains(QLatin1Char('"')) ||
        s.contains(QLatin1Char('\n')) || s.contains(QLatin1Char('\r'))) {
        QString q = s;
        q.replace(QLatin1String("\""), QLatin1String("\"\""));
        return QLatin1Char('"') + q + QLatin1Char('"');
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
    QString out;
    for (const auto& row : sectionRows(r, true)) {
        QStringList cells;
        for (const PlacedItem* it : row)
            cells << csvField(it->text);
        out += cells.join(QLatin1Char(',')) + QLatin1String("\r\n");
    }
    saveText(r, path, out.toUtf8());
}

void writeText(const Report& r, const QString& path) {
    constexpr int ColTwips = 120, LineTwips = 240;
    QString out;
    bool firstPage = true;
    const PageSetup ps = const_cast<Report&>(r).pageSetup();
    for (const Page& p : pagesOf(r)) {
        std::map<int, QString> lines;
        for (const PlacedItem& it : p.items) {
            if (it.type != PlacedItem::Text || it.text.isEmpty())
                continue;
            const QString text = QString(it.text).replace(QLatin1Char('\n'), QLatin1Char(' '));
            const int line = qMax(0, (it.y - ps.top) / LineTwips);
            int col = qMax(0, (it.x - ps.left) / ColTwips);
            if (it.align == Align::Right)
                col = qMax(0, (it.x + it.w - ps.left) / ColTwips - int(text.size()));
            else if (it.align == Align::Center)
                col = qMax(0, (it.x + it.w / 2 - ps.left) / ColTwips - int(text.size()) / 2);
            QString& l = lines[line];
            if (l.size() < col + text.size())
                l.resize(col + text.size(), QLatin1Char(' '));
            l.replace(col, text.size(), text);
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
    }
    saveText(r, path, out.toUtf8());
}

void writeRtf(const Report& r, const QString& path) {
    const PageSetup ps = const_cast<Report&>(r).pageSetup();
    QString out = QStringLiteral("{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1"
                                 "{\\fonttbl{\\f0\\fswiss Arial;}}\r\n");
    out += QStringLiteral("\\paperw%1\\paperh%2\\margl%3\\margr%4\\margt%5\\margb%6%7\r\n")
               .arg(ps.widthTwips)
               .arg(ps.heightTwips)
               .arg(ps.left)
               .arg(ps.right)
               .arg(ps.top)
               .arg(ps.bottom)
               .arg(ps.widthTwips > ps.heightTwips ? QStringLiteral("\\landscape") : QString());
    bool firstPage = true;
    for (const Page& p : pagesOf(r)) {
        if (!firstPage)
            out += QLatin1String("\\page\r\n");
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
            QString par = QStringLiteral("\\pard\\plain\\f0");
            if (y - lastY > 0)
                par += QStringLiteral("\\sb%1").arg(qMax(0, y - lastY - 240));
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
            lastY = y + 240;
        }
    }
    out += QLatin1String("}\r\n");
    saveText(r, path, out.toLatin1());
}

void writeHtml(const Report& r, const QString& path) {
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
    for (const Page& p : pagesOf(r)) {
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
    }
    out += QLatin1String("</body></html>\n");
    saveText(r, path, out.toUtf8());
}

void writeXlsx(const Report& r, const QString& path) {
    const auto rows = sectionRows(r, false);
    // Columns: every distinct left edge of a text item, left to right.
    std::vector<int> edges;
    for (const auto& row : rows)
        for (const PlacedItem* it : row)
            edges.push_back(it->align == Align::Right ? it->x + it->w : it->x);
    std::sort(edges.begin(), edges.end());
    edges.erase(
        std::unique(edges.begin(), edges.end(), [](int a, int b) { return std::abs(a - b) < 60; }),
        edges.end());
    auto columnOf = [&](const PlacedItem* it) {
        const int e = it->align == Align::Right ? it->x + it->w : it->x;
        int best = 0;
        for (size_t i = 0; i < edges.size(); ++i)
            if (std::abs(edges[i] - e) < std::abs(edges[size_t(best)] - e))
                best = int(i);
        return best;
    };
    const QByteArray file = path.toUtf8();
    lxw_workbook* wb = workbook_new(file.constData());
    if (!wb)
        writeFailed(r, path, QStringLiteral("the workbook cannot be created"));
    lxw_worksheet* ws = workbook_add_worksheet(wb, nullptr);
    lxw_format* bold = workbook_add_format(wb);
    format_set_bold(bold);
    int rowNo = 0;
    for (const auto& row : rows) {
        std::map<int, QString> used;
        for (const PlacedItem* it : row) {
            int col = columnOf(it);
            while (used.count(col)) // two items at one edge: the next free cell
                ++col;
            used[col] = it->text;
            lxw_format* fmt = it->font.bold ? bold : nullptr;
            if (it->numeric) {
                worksheet_write_number(ws, lxw_row_t(rowNo), lxw_col_t(col), it->number, fmt);
            } else {
                const QByteArray t = it->text.left(32000).toUtf8();
                worksheet_write_string(ws, lxw_row_t(rowNo), lxw_col_t(col), t.constData(), fmt);
            }
        }
        ++rowNo;
    }
    const lxw_error e = workbook_close(wb);
    if (e != LXW_NO_ERROR)
        writeFailed(r, path, QString::fromUtf8(lxw_strerror(e)));
}

} // namespace report
