// The error-log viewer: shows the log file (Glob_Log_File) one page of 4192
// bytes at a time, starting at its end, with every line whole: the partial
// lines at a page's edges are joined with the neighbouring page's pieces.
// A page edge never cuts a UTF-8 character in two: an edge that falls
// inside a character moves back to the character's first byte.
//
// Opened with Glob_Change_Form(caller, frm_auditlog, false); "E&xit" goes
// back to the caller.
#pragma once

#include "platform/ui/screen.h"

#include <QFile>
#include <QString>

class QAction;
class QPlainTextEdit;
class QPushButton;

class frm_auditlog : public ui::Screen {
    Q_OBJECT
public:
    frm_auditlog();

    static constexpr qint32 HelpContextID = 1010;
    static constexpr qint64 Record_Size = 4192;

    // Page moves of Show_Page.
    enum : quint8 { Move_Next = 1, Move_Previous = 2, Move_First = 3, Move_Last = 4 };

    QPlainTextEdit* txt_Audit = nullptr;
    QPushButton* cmd_Up = nullptr;
    QPushButton* cmd_Down = nullptr;
    QAction* mnu_Exit = nullptr;
    QAction* mnu_Help = nullptr;

    qint32 currentPage() const { return Current_Page; }
    qint32 lastPage() const { return Last_Page; }
    bool isLogOpen() const { return Log_File.isOpen(); }

protected:
    void Form_Load() override;
    void Form_Activate() override;
    void Form_QueryUnload(int& Cancel, int UnloadMode) override;
    void Form_Unload(int& Cancel) override;

private:
    bool Open_Log();
    bool Show_Page(quint8 Page_Move);
    void Split_Page(QString& First, QString& Last);
    void cmd_Up_Click();
    void cmd_Down_Click();
    // Shows the next or the previous page, joining the lines cut by its edge.
    void turnPage(quint8 Page_Move);
    // Whether record Page of the log holds a line end (CR LF).
    bool recordHoldsLineEnd(qint32 Page);
    void mnu_Exit_Click();
    void mnu_Help_Click();
    void showText(const QString& text);

    QFile Log_File;
    qint32 Current_Page = 0;
    qint32 Last_Page = 0;
    QString Page_Text;
    QString Carry_Top;
    QString Carry_Bottom;
};
