// The compressed streams of a PDF file.
#include "platform/report/pdfsyntax.h"

#include <zlib.h>

#include <algorithm>

namespace report::pdf {

namespace {

// The data deflated in zlib's format, as FlateDecode reads it, as fast as
// zlib goes (level 1). zlib clears its table of matches for every stream,
// and a page's text of a few kilobytes, deflated with the largest window
// and table (as qCompress deflates), spent more in clearing them than in
// deflating: the window is no larger than the data, and the table has two
// places a byte of it (as zlib's own has for its largest window), which
// leaves the file no larger than before. Empty where zlib could not be set
// up.
QByteArray deflated(QByteArrayView data) {
    // A window of 2^9 bytes is zlib's least; it holds the whole of the
    // data up to zlib's largest, 2^15, beside the 262 bytes zlib keeps
    // ahead of where it stands (a match reaches back no further than the
    // window less those).
    int bits = 9;
    while (bits < 15 && (qsizetype(1) << bits) < data.size() + 262)
        ++bits;
    z_stream z{};
    if (data.size() > qsizetype(1) << 30 ||
        deflateInit2(&z, 1, Z_DEFLATED, bits, std::clamp(bits - 6, 1, 8), Z_DEFAULT_STRATEGY) !=
            Z_OK)
        return {};
    QByteArray out(qsizetype(deflateBound(&z, uLong(data.size()))), Qt::Uninitialized);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = uInt(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(out.size());
    const bool whole = deflate(&z, Z_FINISH) == Z_STREAM_END;
    out.resize(qsizetype(z.total_out));
    deflateEnd(&z);
    return whole ? out : QByteArray();
}

} // namespace

void addStream(QByteArray& out, QByteArrayView data, const QByteArray& extra) {
    QByteArray packed = deflated(data);
    QByteArrayView stream(packed);
    if (packed.isEmpty()) {
        // What qCompress gives after its four bytes of the length unpacked.
        packed = qCompress(reinterpret_cast<const uchar*>(data.data()), data.size(), 1);
        stream = QByteArrayView(packed).sliced(4);
    }
    out.append("<< /Length ");
    addInt(out, stream.size());
    out.append(" /Filter /FlateDecode");
    out.append(extra);
    out.append(" >>\nstream\n");
    out.append(stream);
    out.append("\nendstream\n");
}

} // namespace report::pdf
