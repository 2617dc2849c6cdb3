// The ui layer's part of the one stand-in (platform/ui/Stand_In.h): what a
// test or the demo maker answers instead of the user and the machine. Every
// function gives nullopt (or false) for "as the program does it itself".
#pragma once

#include "platform/ui/Stand_In.h"
#include "platform/ui/localeformats.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QLocale>
#include <QSize>
#include <QString>

#include <optional>

namespace ui {
class Screen;
}

namespace seam {

// The folders and files the program places itself by (files.h, help.h,
// settings.h, services/Globals_Main.h, frame/Main.h).
enum class Place {
    ProgramFolder,
    DocumentsFolder,
    DataFolder,
    HelpFolder,
    ShippedScriptsFolder,
    SettingsFile,
    InstanceLockFile,
};

// Whether the program is ending and why (ending.h).
struct EndingState {
    bool requested = false;
    bool bySystem = false; // an ending signal or the log-out, not the program's own choice
    int signal = 0;
};

class UiSide {
public:
    virtual ~UiSide() = default;

    // The answer of a message box whose answer that changes nothing is
    // safe; nullopt: the box is shown.
    virtual std::optional<int> answerBox(const QString& text, int style, const QString& title,
                                         int safe) = 0;
    // A modal screen, loaded and shown, worked by the stand-in; false: the
    // screen waits for the user.
    virtual bool driveModal(ui::Screen& screen) = 0;
    // A dialog of the system's own that no screen driver can work (the
    // printer set-up): false closes it as cancelled; nullopt: it is shown.
    virtual std::optional<bool> answerSystemDialog(const QString& title) = 0;

    virtual std::optional<QString> place(Place place) = 0;
    // The display size in twips (the area at the origin).
    virtual std::optional<QSize> displaySize() = 0;
    virtual std::optional<QLocale> formatLocale() = 0;
    virtual std::optional<ui::LocaleItems> localeItems() = 0;

    // Where the program keeps whether it is ending; nullptr: its own.
    virtual EndingState* ending() = 0;

    // A piece of a file being saved (ui::FileSaver), the pieces in order,
    // `first` the first of its file, written by the stand-in instead of into
    // the temporary file (whose name and rename are still used): the system
    // error of the write, 0 when written; nullopt: into the temporary file.
    virtual std::optional<int> writeInstead(QByteArrayView bytes, bool first) = 0;
};

} // namespace seam
