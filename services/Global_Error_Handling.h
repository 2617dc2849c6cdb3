// Error reporting: one handler composes a log record and a message by error
// class, appends the record to the error log and shows the box.
#pragma once

#include <QString>

#include <exception>

// Error classes (the first argument of Glob_Handle_Error).
enum : qint32 {
    Err_Runtime = 0,       // unexpected run-time and database errors
    Err_Log_Only = 200000, // logged, no box
    Err_Program_Detected = 300000,
    Err_Programming = 300001,
    Err_Grid_Index = 300005,
    Err_Data_Missing = 300007,
    Err_Control_Event = 300009, // errors of a record source or a grid
};

// Reports an error of class ErrNum: for Err_Runtime and Err_Control_Event
// the pending run-time error (ui::pendingError()) and the engine's error
// list (db::lastErrors()) are added, and the engine's list is emptied, so
// that a later report does not carry this one's errors. The box's answer is
// left in Glob_Answer. The pending error is not cleared.
void Glob_Handle_Error(qint32 ErrNum, const QString& Msg, short Buttons, const QString& Module);
void Glob_Handle_Error(qint32 ErrNum, const QString& Msg, short Buttons, const QString& Module,
                       const QString& Proc);

// Appends one record (date and time, " -- ", Text, CR LF) to Glob_Log_File;
// any failure is passed over silently.
void Glob_Write_Log(const QString& Text);

// For a procedure's error trap: makes the caught exception the pending
// run-time error, reports it through Glob_Handle_Error and clears it again,
// as leaving the trapping procedure does.
void reportException(const std::exception& e, qint32 ErrNum, const QString& Msg, short Buttons,
                     const QString& Module);
void reportException(const std::exception& e, qint32 ErrNum, const QString& Msg, short Buttons,
                     const QString& Module, const QString& Proc);

// While one lives, a change the user made is stored and what shows it is
// being read again: another program may have taken the file's lock right
// after the commit and held it past the engine's wait. A report of that
// lock (3218) is then logged and not shown, as its box would read as a
// failed save; the owner tells the user that the change is stored and shows
// it once the file is free. The innermost one living collects.
class LockedWhileShowingStored {
public:
    LockedWhileShowingStored();
    ~LockedWhileShowingStored();
    LockedWhileShowingStored(const LockedWhileShowingStored&) = delete;
    LockedWhileShowingStored& operator=(const LockedWhileShowingStored&) = delete;

    // Whether a report of the lock came while it lived.
    bool met() const { return met_; }

private:
    friend bool meetLockWhileShowingStored(int ErrNum);
    static LockedWhileShowingStored*& innermost();
    LockedWhileShowingStored* outer_;
    bool met_ = false;
};
