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

int showRealBox(const QString& text, int style, const QString& title) {
    QMessageBox box(iconOf(style), title,
                    breakableText(QString(text).replace(QLatin1String("\r\n"), "\n")),
                    QMessageBox::NoButton, QApplication::activeWindow());
    const auto choices = buttonsOf(style);
    for (const auto& choice : choices)
        box.addButton(choice.button);
    std::size_t defaultIndex = (style & MbDefaultButton3) ? 2 : (style & MbDefaultButton2) ? 1 : 0;
    if (defaultIndex >= choices.size())
        defaultIndex = 0;
    box.setDefaultButton(choices[defaultIndex].button);
    // Esc and the window's close box answer the safe answer.
    const int safe = safeAnswer(style);
    for (const auto& choice : choices)
        if (choice.answer == safe)
            box.setEscapeButton(choice.button);
    box.exec();
    // Without a button pressed (the event loop ended under the box: an
    // ending signal, the log-out) the answer is the safe one.
    if (box.clickedButton() == nullptr)
        return safe;
    const auto clicked = box.standardButton(box.clickedButton());
    for (const auto& choice : choices)
        if (choice.button == clicked)
            return choice.answer;
    return safe;
}

// The answer of whatever stands in for the user (UI_Seams.h); nullopt: the
// box is shown.
std::optional<int> standInAnswer(const QString& text, int style, const QString& title) {
    seam::UiSide* standIn = seam::uiSide();
    return standIn ? standIn->answerBox(text, style, title) : std::nullopt;
}

} // namespace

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
                if (separator || sinceBreak >= LongRun) {
                    out += ZeroWidthSpace;
                    sinceBreak = 0;
                }
            }
        }
        if (i < text.size())
            out += text.at(i);
        runStart = i + 1;
    }
    return out;
}

int messageBox(const QString& text, int style) {
    return messageBox(text, style, messageBoxTitle());
}

int messageBox(const QString& text, int style, const QString& title) {
    int answer = 0;
    if (endingRequested())
        answer = safeAnswer(style);
    else if (const std::optional<int> given = standInAnswer(text, style, title))
        answer = *given;
    else
        answer = showRealBox(text, style, title);
    lastAnswer() = short(answer);
    return answer;
}

} // namespace ui
