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

// The answer of a box of the style that names no safe answer of its own:
// Cancel where offered, else No, Abort of Abort/Retry/Ignore, OK of a box
// with one button. A question names its own (below): which answer changes
// nothing depends on its wording, not on its buttons.
int safeAnswer(int style);
// The answer of the style's default button, the one Enter presses.
int defaultAnswer(int style);

// Shows a modal box with the text (CR LF is a line break), the style and the
// title messageBoxTitle(); returns the answer and stores it in lastAnswer().
// The box's owner is the active window of the program. A box closed by
// anything but a button the user chose (Escape, the window's close box, the
// event loop ending, an ending signal, the desktop's log-out) answers its
// safe answer; once the program is asked to end (ending.h), no box is shown
// and each answers its safe answer at once. This form is for notices: a box
// of more than one button that names no safe answer gets safeAnswer(style).
int messageBox(const QString& text, int style = MbOkOnly);
// The same with an explicit title (for the rare box that carries another).
int messageBox(const QString& text, int style, const QString& title);
// A question: `safe` is the answer that changes nothing, read from what the
// question asks ("Do you want to cancel the invoice run?": Yes; "Delete
// ...?": No), and must be one of the style's buttons. A question that deletes
// or runs something makes it its default button too, through the style's
// MbDefaultButton bits, so that Enter does not carry it out either. A run that
// goes on after the user's answer checks endingRequested() (ending.h) before
// each step that changes something.
int messageBox(const QString& text, int style, MessageBoxAnswer safe);

// The text as a box shows it: every run of more than 40 characters without
// a blank (a path, a long file name) gets invisible break chances after its
// separators and at least every 40 characters, so that the box wraps it
// instead of cutting it off at its right edge. The characters shown are the
// same.
QString breakableText(const QString& text);

} // namespace ui
