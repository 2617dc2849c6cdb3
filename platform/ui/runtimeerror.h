// The pending run-time error: the number and description of the error a
// procedure caught last, read by the error handler of the frame
// (Glob_Handle_Error) and cleared by callers that go on afterwards.
#pragma once

#include <QByteArray>
#include <QString>

#include <exception>

namespace ui {

// Run-time errors raised by our own layers (file access, settings store).
class RuntimeError : public std::exception {
public:
    RuntimeError(int number, QString description);
    int number() const { return number_; }
    const QString& description() const { return description_; }
    const char* what() const noexcept override { return what_.constData(); }

private:
    int number_;
    QString description_;
    QByteArray what_;
};

// Run-time error numbers our layers use.
namespace rterr {
constexpr int InternalError = 51; // any other exception
constexpr int FileNotFound = 53;
constexpr int DiskFull = 61;
constexpr int FileAlreadyOpen = 55;
constexpr int FileAlreadyExists = 58;
constexpr int PermissionDenied = 70;
constexpr int PathFileAccessError = 75;
constexpr int PathNotFound = 76;
constexpr int ObjectNotSet = 91; // object variable or With block variable not set
} // namespace rterr

class PendingError {
public:
    int number() const { return number_; }
    const QString& description() const { return description_; }
    bool isSet() const { return number_ != 0; }

    // The engine's list of last errors is emptied: it belongs to an earlier
    // failure, not to this one.
    void set(int number, const QString& description);
    // A db::EngineError gives its number and description (and its list
    // becomes the engine's last errors), a RuntimeError likewise, any other
    // exception InternalError and its what(); the engine's list then holds
    // only the errors of e itself.
    void setFrom(const std::exception& e);
    void clear();

private:
    int number_ = 0;
    QString description_;
};

// The one pending error of the program.
PendingError& pendingError();

} // namespace ui
