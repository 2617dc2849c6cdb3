// How the report engine's PDF writer writes numbers, hexadecimal codes and
// the objects of the file: shared by the pages (pdfwriter.cpp) and the faces
// the document embeds (pdffaces.cpp). Inside the writer only.
#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <charconv>
#include <cmath>
#include <functional>
#include <vector>

namespace report::pdf {

// A number of a few digits with up to three decimals, as addNumber writes
// it, in whole units of its last decimal; false when the general conversion
// must decide (a value halfway between two units, or a large one).
inline bool shortFixed(double v, int decimals, char* buf, int* length) {
    static constexpr double Scales[] = {1, 10, 100, 1000};
    if (decimals < 0 || decimals > 3)
        return false;
    const double scaled = v * Scales[decimals];
    // Below this the product is out by far less than the margin kept from
    // a half, so it rounds as the exact value does.
    if (!(std::abs(scaled) < 1e9))
        return false;
    const double whole = std::floor(scaled);
    const double part = scaled - whole;
    if (std::abs(part - 0.5) < 1e-6)
        return false;
    long long units = static_cast<long long>(part > 0.5 ? whole + 1 : whole);
    int n = 0;
    if (units < 0) {
        buf[n++] = '-';
        units = -units;
    }
    if (units == 0) {
        buf[0] = '0';
        *length = 1;
        return true;
    }
    static constexpr long long Divisors[] = {1, 10, 100, 1000};
    const long long integer = units / Divisors[decimals];
    long long fraction = units % Divisors[decimals];
    n += int(std::to_chars(buf + n, buf + 24, integer).ptr - (buf + n));
    if (fraction != 0) {
        int digits = decimals;
        while (fraction % 10 == 0) {
            fraction /= 10;
            --digits;
        }
        buf[n++] = '.';
        for (int i = digits - 1; i >= 0; --i, fraction /= 10)
            buf[n + i] = char('0' + fraction % 10);
        n += digits;
    }
    *length = n;
    return true;
}

// A number as a PDF file writes it: fixed point, no trailing zeros.
template <typename Out> void addNumber(Out& out, double v, int decimals = 2) {
    char buf[48];
    int length = 0;
    if (shortFixed(v, decimals, buf, &length)) {
        out.append(buf, length);
        return;
    }
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimals);
    char* end = r.ptr;
    if (decimals > 0) {
        while (end[-1] == '0')
            --end;
        if (end[-1] == '.')
            --end;
    }
    if (end - buf == 2 && buf[0] == '-' && buf[1] == '0')
        out.append('0');
    else
        out.append(buf, end - buf);
}

template <typename Out> void addInt(Out& out, long long v) {
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, r.ptr - buf);
}

template <typename Out> void addHex4(Out& out, quint32 v) {
    static const char digits[] = "0123456789ABCDEF";
    const char c[4] = {digits[(v >> 12) & 15], digits[(v >> 8) & 15], digits[(v >> 4) & 15],
                       digits[v & 15]};
    out.append(c, 4);
}

// The file as it is written: each object's place, for the table at its end.
// With a sink, the bytes made so far are handed to it a piece at a time
// (handOver), so that a long document is never held whole.
class PdfFile {
public:
    QByteArray out;
    std::vector<qint64> offsets{0};
    std::function<void(QByteArrayView)> sink;

    // Where the next byte stands in the file.
    qint64 position() const { return handed_ + out.size(); }
    void begin(int n) {
        if (size_t(n) >= offsets.size())
            offsets.resize(size_t(n) + 1, 0);
        offsets[size_t(n)] = position();
        addInt(out, n);
        out.append(" 0 obj\n");
    }
    // Hands the bytes made to the sink once there are at least `least` of
    // them; the room they took is kept for those to come.
    void handOver(qsizetype least = 0) {
        if (!sink || out.isEmpty() || out.size() < least)
            return;
        sink(QByteArrayView(out));
        handed_ += out.size();
        out.resize(0);
    }
    static QByteArray ref(int n) {
        QByteArray r;
        addInt(r, n);
        r.append(" 0 R");
        return r;
    }

private:
    qint64 handed_ = 0;
};

// A stream object, compressed.
void addStream(QByteArray& out, QByteArrayView data, const QByteArray& extra = {});

} // namespace report::pdf
