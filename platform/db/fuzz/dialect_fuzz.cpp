// libFuzzer target: arbitrary bytes, read as UTF-8, go through the harness;
// anything it reports (or a sanitizer, or a hang) is a fault of the layer.
#include "platform/db/fuzz/dialect_harness.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static dialect_fuzz::Harness* harness = new dialect_fuzz::Harness;
    if (size > 8192) {
        return 0;
    }
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    if (const std::optional<QString> fault = harness->check(text)) {
        std::fprintf(stderr, "FAULT: %s\nINPUT: %s\n", fault->toUtf8().constData(),
                     text.toUtf8().constData());
        std::abort();
    }
    return 0;
}
