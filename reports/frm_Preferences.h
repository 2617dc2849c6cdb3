// The preferences screen: the order of every course list, how the locale
// shows dates, times and money, whether personalised invoicing scripts or a
// personalised report header are in use, and the generation of the report
// files adjusted to the locale. It sits with the reports because it drives
// the report layer's generation (the frame cannot reach up to it).
#pragma once

#include "platform/ui/screen.h"

#include <QString>

#include <array>

class QAction;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

class frm_Preferences : public ui::Screen {
    Q_OBJECT
public:
    frm_Preferences();

    static constexpr qint32 HelpContextID = 1500;
    // The Cancel Generation button's light red.
    static constexpr qint32 ColourCancel = 0x00C0C0FF;

    QGroupBox* Frame1 = nullptr; // "Order for Courses"
    // Option i stands for course order i + 1.
    std::array<QRadioButton*, 4> opt_Course_Order{};
    QGroupBox* Frame2 = nullptr; // "Dates and Currency"
    QLabel* lbl_Date_Order = nullptr;
    QLabel* Lbl_Time = nullptr;
    QLabel* lbl_Currency = nullptr;
    QGroupBox* Frame3 = nullptr; // "Discount Schemes"
    QLabel* lbl_Discount = nullptr;
    QLabel* lbl_Persnl_Header = nullptr;
    QPushButton* cmd_Update = nullptr;
    QPushButton* cmd_Generate = nullptr;
    QPushButton* cmd_Cancel_Generate = nullptr;
    QGroupBox* frame_status = nullptr;
    QLineEdit* txt_Status = nullptr;
    QAction* mnu_Exit = nullptr;
    QAction* mnu_Help = nullptr;

    void cmd_Update_Click();
    void cmd_Generate_Click();
    void cmd_Cancel_Generate_Click();
    void mnu_Exit_Click();
    void mnu_Help_Click();

protected:
    void Form_Load() override;
    void Form_QueryUnload(int& Cancel, int UnloadMode) override;

private:
    // True (after saying so) while a generation runs: the screen must not be
    // left from inside its own Generate command.
    bool generating();
};
