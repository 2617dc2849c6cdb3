// Stand-ins for the screens the main menu opens, which come with later
// subsystems: each records its events and what it found when activated.
#pragma once

#include "frame/Main.h"
#include "frame/frm_Main_Menu.h"
#include "frame/screenregistry.h"
#include "frame/testing/frametest.h"

#include <QStringList>

class QLineEdit;

class FakeScreen : public ui::Screen {
    Q_OBJECT
public:
    explicit FakeScreen(const QString& name);

    // "load:frm_X", "activate:frm_X", "unload:frm_X" in the order they came.
    static QStringList& events();

    // Seen at the last activation.
    struct Seen {
        qint32 invoiceId = 0, familyId = 0, pupilId = 0;
        QString xferId;
        QString checkedOption;
    };
    static Seen& seen();

    QLineEdit* txt_Xfer_Id = nullptr;

protected:
    void Form_Load() override;
    void Form_Activate() override;
    void Form_Unload(int& Cancel) override;
};

// Registers a stand-in under the name (with the frame's registry).
void registerFake(const QString& name);

// Start-up and the menu, with the stand-ins' journal emptied.
class FrameTest : public frame::testing::FrameTest {
protected:
    void SetUp() override;
};
