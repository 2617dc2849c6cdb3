// The one message box of the program. Every box goes through messageBox(),
// which a test can answer in advance through the stand-in
// (platform/ui/Stand_In.h), so no test ever blocks on a dialog.
#pragma once

#include <QString>

class QWidget;

namespace ui {

// Styles: a button set plus an icon plus a default-button choice.
enum MessageBoxStyle : int {
    MbOkOnly = 0,
    MbOkCancel = 1,
    MbAbortRetryIgnore = 2,
    MbYesNoCancel = 3,
    MbYesNo = 4,
    MbRetryCancel = 5,
    MbCritical = 16,
    MbQuestion = 32,
    MbExclamation = 48,
    MbInformation = 64,
    MbDefaultButton2 = 256,
    MbDefaultButton3 = 512,
};

// Answers.
enum MessageBoxAnswer : int {
    AnswerOk = 1,
    AnswerCancel = 2,
    AnswerAbort = 3,
    AnswerRetry = 4,
    AnswerIgnore = 5,
    AnswerYes = 6,
    AnswerNo = 7,
};

// The title every box carries and the answer of the last box. The frame
// publishes them as Glob_App_Title and Glob_Answer (services/Globals.h).
QString& messageBoxTitle();
short& lastAnswer();

// The answer of a box of the style that the user did not give: the one that
// changes least (Cancel where offered, else No, Abort of Abort/Retry/Ignore,
// OK of a box with one button).
int safeAnswer(int style);

// Shows a modal box with the text (CR LF is a line break), the style and the
// title messageBoxTitle(); returns the answer and stores it in lastAnswer().
// The box's owner is the active window of the program. A box closed by
// anything but a button the user chose (the window's close box, the event
// loop ending, an ending signal, the desktop's log-out) answers
// safeAnswer(style); once the program is asked to end (ending.h), no box is
// shown and each answers safeAnswer(style) at once.
int messageBox(const QString& text, int style = MbOkOnly);
// The same with an explicit title (for the rare box that carries another).
int messageBox(const QString& text, int style, const QString& title);

// The text as a box shows it: every run of more than 40 characters without
// a blank (a path, a long file name) gets invisible break chances after its
// separators and at least every 40 characters, so that the box wraps it
// instead of cutting it off at its right edge. The characters shown are the
// same.
QString breakableText(const QString& text);

} // namespace ui
