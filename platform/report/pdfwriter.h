// A report's pages written as a PDF document by the report engine itself.
// Qt's PDF engine shapes, measures and compresses every text it is given
// anew: a list of thousands of pages spent most of its time there. This
// writer knows the few things a report page holds (texts in a box, lines,
// boxes) and embeds each TrueType face once, cut down to the glyphs printed.
#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <functional>

namespace report {

class Report;

// The whole document, or an empty array when a text needs a face this
// writer cannot embed (outlines other than TrueType), an italic its family
// has no face for, or the program lays text out right to left: Qt's engine
// then writes the document.
QByteArray pdfDocument(Report& report);
// The same document handed to `sink` a piece at a time as it is made; false
// where pdfDocument gives an empty array (what was handed over is then no
// document).
bool writePdfDocument(Report& report, const std::function<void(QByteArrayView)>& sink);

} // namespace report
