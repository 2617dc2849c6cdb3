/*
 * Weak fallbacks that leave their arguments untouched and give way at link time to strong
 * definitions.
 */
#include "platform/report/Print_Seams.h"

namespace report::seams {

[[gnu::weak]] bool fixedDefaultPrinter(std::optional<PrinterSettings>&) {
    return false;
}

// An empty optional means no answer, whereas false would mean cancelled.
[[gnu::weak]] std::optional<bool> printerSetupAnswer(PrinterSettings&) {
    return std::nullopt;
}

[[gnu::weak]] QString printJobFile(const QString&) {
    return QString();
}

[[gnu::weak]] void printJobWritten(const QString&) {}

} // namespace report::seams
