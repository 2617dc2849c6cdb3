#include "frame/frm_auditlog.h"

#include "frame/screenparts.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/runtimeerror.h"
#include "services/Global_Libraries.h"
#include "services/Globals.h"

#include <QAction>
#include <QFileInfo>
#include <QFontDatabase>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {

const QString BeginMarker = QStringLiteral("  --  Beginning of File  --  ");
const QString EndMarker = QStringLiteral("  --  End of File  --  ");
const QString CrLf = QStringLiteral("\r\n");

using services::trimBlanks;

bool isContinuation(char byte) {
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

} // namespace

frm_auditlog::frm_auditlog() : ui::Screen(QStringLiteral("frm_auditlog")) {
    setWindowTitle(QStringLiteral("Audit Log Viewer"));
    ui::place(this, 0, 0, 9600, 7200);

    txt_Audit = new QPlainTextEdit(this);
    txt_Audit->setObjectName(QStringLiteral("txt_Audit"));
    txt_Audit->setReadOnly(true);
    txt_Audit->setLineWrapMode(QPlainTextEdit::NoWrap);
    txt_Audit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    txt_Audit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The records line up in columns (the module tag is 10 characters).
    txt_Audit->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    ui::place(txt_Audit, 120, 120, 9240, 5880);

    cmd_Up = new QPushButton(QStringLiteral("Page &Up"), this);
    cmd_Up->setObjectName(QStringLiteral("cmd_Up"));
    ui::place(cmd_Up, 120, 6180, 1800, 420);

    cmd_Down = new QPushButton(QStringLiteral("Page &Down"), this);
    cmd_Down->setObjectName(QStringLiteral("cmd_Down"));
    ui::place(cmd_Down, 2100, 6180, 1800, 420);

    mnu_Exit = ui::addMenuEntry(menuBar(), QStringLiteral("mnu_Exit"), QStringLiteral("E&xit"));
    mnu_Help = ui::addMenuEntry(menuBar(), QStringLiteral("mnu_Help"), QStringLiteral("&Help"));

    connect(cmd_Up, &QPushButton::clicked, this, [this] { cmd_Up_Click(); });
    connect(cmd_Down, &QPushButton::clicked, this, [this] { cmd_Down_Click(); });
    connect(mnu_Exit, &QAction::triggered, this, [this] { mnu_Exit_Click(); });
    connect(mnu_Help, &QAction::triggered, this, [this] { mnu_Help_Click(); });
}

void frm_auditlog::Form_Load() {
    Glob_Format_Form(this, true, Glob_Form_BackColour);
}

void frm_auditlog::Form_Activate() {
    txt_Audit->clear();
    Page_Text.clear();
    Carry_Top.clear();
    Carry_Bottom.clear();
    if (!Open_Log())
        return;
    Last_Page = qint32(Log_File.size() / Record_Size) + 1;
    if (!Show_Page(Move_Last)) {
        Log_File.close();
        Glob_Change_Form(this, nullptr, false);
        return;
    }
    Split_Page(Carry_Top, Carry_Bottom);
    showText(Page_Text + Carry_Bottom);
    // A last page holding only the end of the log's last line would open on
    // the end marker alone, the log's text out of sight: open one page up,
    // where that line is shown whole (when that page holds where the line
    // begins). A log of whole pages keeps its empty last page, which shows
    // that nothing follows.
    QString shown = Page_Text + Carry_Bottom;
    shown.remove(EndMarker);
    const bool lastPageHoldsBytes = Log_File.size() % Record_Size != 0;
    if (shown.trimmed().isEmpty() && Current_Page > 1 && lastPageHoldsBytes &&
        recordHoldsLineEnd(Current_Page - 1))
        cmd_Up_Click();
}

bool frm_auditlog::recordHoldsLineEnd(qint32 Page) {
    if (!Log_File.seek(qint64(Page - 1) * Record_Size))
        return false;
    return Log_File.read(Record_Size).contains("\r\n");
}

void frm_auditlog::Form_QueryUnload(int& Cancel, int UnloadMode) {
    // The close box goes back to the caller as "E&xit" does; unloaded on the
    // spot, the viewer would leave the hidden caller with nothing shown.
    frame::leaveByCloseBox(this, Cancel, UnloadMode, [this] { mnu_Exit_Click(); });
}

void frm_auditlog::Form_Unload(int& Cancel) {
    Q_UNUSED(Cancel);
    Log_File.close();
}

bool frm_auditlog::Open_Log() {
    // Activated again, the viewer starts afresh on a new handle.
    Log_File.close();
    Log_File.setFileName(Glob_Log_File);
    if (Log_File.open(QIODevice::ReadOnly))
        return true;

    int number = ui::rterr::PathFileAccessError;
    QString description = Log_File.errorString();
    const QFileInfo fi(Glob_Log_File);
    if (Glob_Log_File.trimmed().isEmpty() || !fi.exists()) {
        number = ui::rterr::FileNotFound;
        description = QStringLiteral("File not found");
    } else if (!fi.isDir() && !fi.isReadable()) {
        number = ui::rterr::PermissionDenied;
        description = QStringLiteral("Permission denied");
    }
    ui::messageBox(QStringLiteral("Could not open Audit Log File, error:") +
                       QString::number(number) + QStringLiteral(" - ") + description,
                   ui::MbCritical);
    return false;
}

bool frm_auditlog::Show_Page(quint8 Page_Move) {
    switch (Page_Move) {
    case Move_Next:
        ++Current_Page;
        break;
    case Move_Previous:
        Current_Page = qMax(1, Current_Page - 1);
        break;
    case Move_First:
        Current_Page = 1;
        break;
    case Move_Last:
        Current_Page = Last_Page;
        break;
    default:
        break;
    }

    // The record's own bytes, with the three bytes before it and the one
    // after it, which tell whether its edges fall inside a character.
    const qint64 start = qint64(Current_Page - 1) * Record_Size;
    const qint64 end = start + Record_Size;
    const qint64 size = Log_File.size();
    const qint64 readFrom = qMax<qint64>(0, start - 3);
    QByteArray bytes;
    if (readFrom < size) {
        if (!Log_File.seek(readFrom)) {
            ui::messageBox(QStringLiteral("Could not read Audit Log File, error:") +
                               QString::number(ui::rterr::PathFileAccessError) +
                               QStringLiteral(" - ") + Log_File.errorString(),
                           ui::MbCritical);
            return false;
        }
        bytes = Log_File.read(end + 1 - readFrom);
        if (bytes.isNull() && Log_File.error() != QFileDevice::NoError) {
            ui::messageBox(QStringLiteral("Could not read Audit Log File, error:") +
                               QString::number(ui::rterr::PathFileAccessError) +
                               QStringLiteral(" - ") + Log_File.errorString(),
                           ui::MbCritical);
            return false;
        }
    }
    const qint64 held = readFrom + bytes.size(); // one past the last byte read
    // The record could not be filled: the end of the file has been reached.
    const bool endReached = held < end;
    auto byteAt = [&](qint64 pos) { return bytes.at(qsizetype(pos - readFrom)); };
    // A cut inside a character moves back to the character's first byte.
    auto cutAt = [&](qint64 cut) {
        if (cut <= 0 || cut >= held)
            return qMin(qMax<qint64>(cut, 0), held);
        qint64 c = cut;
        for (int k = 0; k < 3 && c > readFrom && isContinuation(byteAt(c)); ++k)
            --c;
        return isContinuation(byteAt(c)) ? cut : c;
    };
    const qint64 from = cutAt(start);
    const qint64 to = endReached ? held : cutAt(end);
    QByteArray page =
        from < to ? bytes.mid(qsizetype(from - readFrom), qsizetype(to - from)) : QByteArray();
    const qsizetype nul = page.indexOf('\0');
    if (nul >= 0)
        page.truncate(nul);
    Page_Text = QString::fromUtf8(page);

    cmd_Up->setEnabled(true);
    cmd_Down->setEnabled(true);
    if (Current_Page == 1) {
        Page_Text = CrLf + BeginMarker + CrLf + Page_Text;
        cmd_Up->setEnabled(false);
    }
    if (endReached) {
        Page_Text += CrLf + EndMarker + CrLf;
        cmd_Down->setEnabled(false);
    }
    return true;
}

void frm_auditlog::Split_Page(QString& First, QString& Last) {
    First.clear();
    Last.clear();
    if (Page_Text.isEmpty())
        return;
    const qsizetype lastPair = Page_Text.lastIndexOf(CrLf);
    const qsizetype firstPair = Page_Text.indexOf(CrLf);
    if (firstPair < 0) {
        // A page without a line end is a stretch of one line longer than a
        // page: it is shown as it stands and nothing is carried, so that its
        // text appears once.
        return;
    }
    Last = services::trimBlanks(Page_Text.mid(lastPair + 2));
    First = services::trimBlanks(Page_Text.left(firstPair + 2));
    Page_Text =
        lastPair > firstPair ? Page_Text.mid(firstPair + 2, lastPair - firstPair) : QString();
}

void frm_auditlog::cmd_Down_Click() {
    turnPage(Move_Next);
}

void frm_auditlog::cmd_Up_Click() {
    turnPage(Move_Previous);
}

void frm_auditlog::turnPage(quint8 Page_Move) {
    if (!Show_Page(Page_Move))
        return;
    QString first;
    QString last;
    Split_Page(first, last);
    // Down, the line cut above the new page opens it; up, the line cut below
    // it closes it.
    if (Page_Move == Move_Next)
        showText(Carry_Bottom + first + Page_Text);
    else
        showText(Page_Text + last + Carry_Top);
    Carry_Bottom = last;
    Carry_Top = first;
}

void frm_auditlog::mnu_Exit_Click() {
    Log_File.close();
    Glob_Change_Form(this, nullptr, false);
}

void frm_auditlog::mnu_Help_Click() {
    Glob_Help(this, Help_Context, HelpContextID);
}

void frm_auditlog::showText(const QString& text) {
    QString shown = text;
    shown.replace(CrLf, QStringLiteral("\n"));
    shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    txt_Audit->setPlainText(shown);
}
