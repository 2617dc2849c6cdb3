#include "platform/ui/messagebox.h"

#include "platform/ui/UI_Seams.h"
#include "platform/ui/ending.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

namespace ui {

QString& messageBoxTitle() {
    static QString title;
    return title;
}

short& lastAnswer() {
    static short answer = 0;
    return answer;
}

namespace {

// The icon is a number in its own bits, not a set of flags: 48 is 16 and 32 together, so the
// masked value is compared whole. Style 292 (4 + 32 + 256) masks to 32, a question.
QMessageBox::Icon iconOf(int style) {
    switch (style & 0x70) {
    case MbCritical:
        return QMessageBox::Critical;
    case MbQuestion:
        return QMessageBox::Question;
    case MbExclamation:
        return QMessageBox::Warning;
    case MbInformation:
        return QMessageBox::Information;
    default:
        return QMessageBox::NoIcon;
    }
}

struct ButtonSpec {
    QMessageBox::StandardButton button;
    int answer;
};

// Never empty, since unknown sets fall to OK; callers index it without a check. The row order is
// what the default button bits count by, whatever order the platform lays the buttons out in.
std::vector<ButtonSpec> buttonsOf(int style) {
    switch (style & 0x7) {
    case MbOkCancel:
        return {{QMessageBox::Ok, AnswerOk}, {QMessageBox::Cancel, AnswerCancel}};
    case MbAbortRetryIgnore:
        return {{QMessageBox::Abort, AnswerAbort},
                {QMessageBox::Retry, AnswerRetry},
                {QMessageBox::Ignore, AnswerIgnore}};
    case MbYesNoCancel:
        return {{QMessageBox::Yes, AnswerYes},
                {QMessageBox::No, AnswerNo},
                {QMessageBox::Cancel, AnswerCancel}};
    case MbYesNo:
        return {{QMessageBox::Yes, AnswerYes}, {QMessageBox::No, AnswerNo}};
    case MbRetryCancel:
        return {{QMessageBox::Retry, AnswerRetry}, {QMessageBox::Cancel, AnswerCancel}};
    default:
        return {{QMessageBox::Ok, AnswerOk}};
    }
}

// The third-button bit wins over the second. An index past the end falls back to the first button:
// MbYesNo + 512 gives 2 of 2 buttons, so 0, Yes.
std::size_t defaultIndex(int style, std::size_t buttons) {
    const std::size_t index = (style & MbDefaultButton3) ? 2 : (style & MbDefaultButton2) ? 1 : 0;
    return index < buttons ? index : 0;
}

bool offers(int style, int answer) {
    for (const auto& choice : buttonsOf(style))
        if (choice.answer == answer)
            return true;
    return false;
}

int showRealBox(const QString& text, int style, const QString& title, int safe) {
    QMessageBox box(iconOf(style), title,
                    breakableText(QString(text).replace(QLatin1String("\r\n"), "\n")),
                    QMessageBox::NoButton, QApplication::activeWindow());
    const auto choices = buttonsOf(style);
    for (const auto& choice : choices)
        box.addButton(choice.button);
    box.setDefaultButton(choices[defaultIndex(style, choices.size())].button);
    // Esc and the window's close box answer the safe answer.
    for (const auto& choice : choices)
        if (choice.answer == safe)
            box.setEscapeButton(choice.button);
    box.exec();
    // Without a button pressed (the event loop ended under the box: an
    // ending signal, the log-out) the answer is the safe one; so it is when
    // the end was asked for in the same turn of the loop as the click.
    if (box.clickedButton() == nullptr || endingRequested())
        return safe;
    const auto clicked = box.standardButton(box.clickedButton());
    for (const auto& choice : choices)
        if (choice.button == clicked)
            return choice.answer;
    return safe;
}

// The answer of whatever stands in for the user (UI_Seams.h); nullopt: the
// box is shown.
std::optional<int> standInAnswer(const QString& text, int style, const QString& title, int safe) {
    seam::UiSide* standIn = seam::uiSide();
    return standIn ? standIn->answerBox(text, style, title, safe) : std::nullopt;
}

int showBox(const QString& text, int style, const QString& title, int safe) {
    int answer = 0;
    if (endingRequested())
        answer = safe;
    else if (const std::optional<int> given = standInAnswer(text, style, title, safe))
        answer = *given;
    else
        answer = showRealBox(text, style, title, safe);
    // Stored after the box closes, so a box opened from this one's event loop stores its answer
    // first and the outer one replaces it.
    lastAnswer() = short(answer);
    return answer;
}

} // namespace

// Must stay in step with buttonsOf, so that each result is a button the style offers.
int safeAnswer(int style) {
    switch (style & 0x7) {
    case MbOkCancel:
    case MbYesNoCancel:
    case MbRetryCancel:
        return AnswerCancel;
    case MbYesNo:
        return AnswerNo;
    case MbAbortRetryIgnore:
        return AnswerAbort;
    default:
        return AnswerOk;
    }
}

QString breakableText(const QString& text) {
    // A run longer than this has break chances put in; shorter words wrap
    // as words do.
    constexpr int LongRun = 40;
    constexpr QChar ZeroWidthSpace(0x200B);
    QString out;
    out.reserve(text.size() + text.size() / 8);
    qsizetype runStart = 0; // in text
    // Runs one step past the end, so that a last run with no blank after it is written too.
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i < text.size() && !text.at(i).isSpace())
            continue;
        const QStringView run = QStringView(text).mid(runStart, i - runStart);
        if (run.size() <= LongRun) {
            out += run;
        } else {
            int sinceBreak = 0;
            for (QChar c : run) {
                out += c;
                ++sinceBreak;
                const bool separator = c == u'/' || c == u'\\' || c == u'_' || c == u'.' ||
                                       c == u',' || c == u';' || c == u':' || c == u'-';
                // The count restarts at a separator as well: 100 letters in a row get breaks after
                // the 40th and 80th, while a path gets one after each slash.
                if (separator || sinceBreak >= LongRun) {
                    out += ZeroWidthSpace;
                    sinceBreak = 0;
                }
            }
        }
        // The blank itself is copied unchanged, which keeps line breaks and repeated blanks.
        if (i < text.size())
            out += text.at(i);
        runStart = i + 1;
    }
    return out;
}

int defaultAnswer(int style) {
    const auto choices = buttonsOf(style);
    return choices[defaultIndex(style, choices.size())].answer;
}

int messageBox(const QString& text, int style) {
    return showBox(text, style, messageBoxTitle(), safeAnswer(style));
}

int messageBox(const QString& text, int style, const QString& title) {
    return showBox(text, style, title, safeAnswer(style));
}

int messageBox(const QString& text, int style, MessageBoxAnswer safe) {
    // The assertion is compiled out of release builds; there the call below falls back to the
    // style's own safe answer, as Cancel for AnswerYes with MbOkCancel.
    Q_ASSERT_X(offers(style, safe), "ui::messageBox", "the safe answer is not one of the buttons");
    return showBox(text, style, messageBoxTitle(),
                   offers(style, safe) ? int(safe) : safeAnswer(style));
}

} // namespace ui
