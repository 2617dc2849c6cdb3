/*
 * Turns a failure into one log record and, for most classes, a message box. A caught exception is
 * first made the pending run-time error; the shared handler then reads that error and the engine's
 * error list, writes the log and shows the box. A stack of living guard objects can hold back the
 * box for a lock met after a stored change. The pending error therefore has to be set before the
 * handler runs and cleared after it.
 */
#include "services/Global_Error_Handling.h"

#include "platform/db/engine.h"
#include "platform/ui/localeformats.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/runtimeerror.h"
#include "services/Globals.h"

#include <QDateTime>
#include <QFile>

// The head of a stack linked through outer_, null while no object lives. Returned by reference so
// that constructor and destructor can move it.
LockedWhileShowingStored*& LockedWhileShowingStored::innermost() {
    static LockedWhileShowingStored* living = nullptr;
    return living;
}

// outer_ takes the old head before the body replaces it.
LockedWhileShowingStored::LockedWhileShowingStored() : outer_(innermost()) {
    innermost() = this;
}

LockedWhileShowingStored::~LockedWhileShowingStored() {
    // Puts the enclosing object back as head, which is right only when objects end in the reverse
    // order of their creation, as local variables do.
    innermost() = outer_;
}

// Whether the report of class ErrNum is of another program's lock met while
// a stored change is shown again; the showing is told so.
bool meetLockWhileShowingStored(int ErrNum) {
    LockedWhileShowingStored* showing = LockedWhileShowingStored::innermost();
    // The class is checked as well as the number, because reports of other classes do not concern
    // the pending error, which may still be set from something else.
    if (!showing || (ErrNum != Err_Runtime && ErrNum != Err_Control_Event) ||
        ui::pendingError().number() != db::err::CurrentlyLocked)
        return false;
    // Only the innermost object is marked; those around it do not learn of the lock.
    showing->met_ = true;
    return true;
}

namespace {

const QString CrLf = QStringLiteral("\r\n");

void handle(qint32 ErrNum, const QString& Msg, short Buttons, const QString& Module,
            const QString* Proc) {
    // Padded or cut to ten characters so that the records line up: "globLib" gets three blanks.
    const QString tag = Module.left(10).leftJustified(10, u' ');
    QString logText;
    QString boxText = Msg;
    if (ErrNum == Err_Runtime || ErrNum == Err_Control_Event) {
        const ui::PendingError& pending = ui::pendingError();
        if (pending.number() != 0) {
            logText = tag + " : " + QString::number(pending.number()) + " : " +
                      pending.description() + " : " + Msg;
            boxText =
                Msg + CrLf + QString::number(pending.number()) + " : " + pending.description();
        } else {
            logText = tag + " : " + Msg;
        }
        const auto& engineErrors = db::lastErrors();
        // When the engine's last error has the pending number, the record already tells it.
        // Otherwise the whole list is added, to the log but not to the box.
        if (!engineErrors.empty() && engineErrors.back().number != pending.number()) {
            for (const auto& entry : engineErrors)
                logText += " Num:" + QString::number(entry.number) + " Descr: " + entry.description;
        }
        // Reported once: a later report, of another failure, must not carry
        // these errors as its own.
        db::clearLastErrors();
    } else {
        logText = tag + " : " + Msg;
    }
    if (Proc)
        logText += CrLf + QString(8, u' ') + *Proc + " .";
    else
        logText += " .";
    // Asked before the record is written, so that the note about the stored change ends up in the
    // same record.
    const bool storedNotShown = meetLockWhileShowingStored(ErrNum);
    if (storedNotShown)
        logText += QStringLiteral(" - after a stored change, which is shown when the file is free");
    Glob_Write_Log(logText);
    // No box on this path, so Glob_Answer is not set by this report.
    if (ErrNum == Err_Log_Only || storedNotShown)
        return;
    ui::messageBox(boxText, Buttons); // leaves the answer in Glob_Answer
}

} // namespace

void Glob_Handle_Error(qint32 ErrNum, const QString& Msg, short Buttons, const QString& Module) {
    handle(ErrNum, Msg, Buttons, Module, nullptr);
}

void Glob_Handle_Error(qint32 ErrNum, const QString& Msg, short Buttons, const QString& Module,
                       const QString& Proc) {
    handle(ErrNum, Msg, Buttons, Module, &Proc);
}

void Glob_Write_Log(const QString& Text) {
    // Logging must never disturb the caller: every failure is passed over.
    try {
        // A blank file name means that no log is kept.
        if (Glob_Log_File.trimmed().isEmpty())
            return;
        const QString when = ui::generalDateTime(QDateTime::currentDateTime());
        QFile file(Glob_Log_File);
        // Opened without the Text flag, so the CR LF is written as it stands and not translated.
        if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
            return;
        file.write((when + " -- " + Text + CrLf).toUtf8());
        file.close();
    } catch (...) {
    }
}

void reportException(const std::exception& e, qint32 ErrNum, const QString& Msg, short Buttons,
                     const QString& Module) {
    // Set first, as the handler takes number and description from the pending error; cleared last,
    // so that a later Err_Runtime report does not carry this failure.
    ui::pendingError().setFrom(e);
    Glob_Handle_Error(ErrNum, Msg, Buttons, Module);
    ui::pendingError().clear();
}

void reportException(const std::exception& e, qint32 ErrNum, const QString& Msg, short Buttons,
                     const QString& Module, const QString& Proc) {
    ui::pendingError().setFrom(e);
    Glob_Handle_Error(ErrNum, Msg, Buttons, Module, Proc);
    ui::pendingError().clear();
}
