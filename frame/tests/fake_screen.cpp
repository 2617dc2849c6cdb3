#include "frame/tests/fake_screen.h"

#include "datastore/Global_DB_Handling.h"
#include "services/Global_Libraries.h"

#include <QLineEdit>
#include <QRadioButton>

FakeScreen::FakeScreen(const QString& name) : ui::Screen(name) {
    txt_Xfer_Id = new QLineEdit(this);
    txt_Xfer_Id->setObjectName(QStringLiteral("txt_Xfer_Id"));
    txt_Xfer_Id->hide();
    // These carry the names of the options that the menu's database entries choose, so the menu
    // finds them here.
    for (const char* option : {"opt_refresh", "opt_backup", "opt_repair", "opt_Upgrade"}) {
        auto* button = new QRadioButton(QString::fromLatin1(option), this);
        button->setObjectName(QString::fromLatin1(option));
        button->hide();
    }
}

QStringList& FakeScreen::events() {
    static QStringList list;
    return list;
}

FakeScreen::Seen& FakeScreen::seen() {
    static Seen s;
    return s;
}

void FakeScreen::Form_Load() {
    events() << QStringLiteral("load:") + objectName();
    // What a screen may hold from an earlier visit.
    txt_Xfer_Id->setText(QStringLiteral("17"));
}

void FakeScreen::Form_Activate() {
    events() << QStringLiteral("activate:") + objectName();
    Seen& s = seen();
    s.invoiceId = Glob_Invoice_Id;
    s.familyId = Glob_Family_Id;
    s.pupilId = Glob_Pupil_Id;
    s.xferId = txt_Xfer_Id->text();
    // Cleared first, so that a visit with no option chosen does not report the one before. Radio
    // buttons of one parent exclude each other, so at most one is found.
    s.checkedOption.clear();
    for (QRadioButton* b : findChildren<QRadioButton*>())
        if (b->isChecked())
            s.checkedOption = b->objectName();
}

void FakeScreen::Form_Unload(int& Cancel) {
    Q_UNUSED(Cancel);
    events() << QStringLiteral("unload:") + objectName();
}

void registerFake(const QString& name) {
    // The name is captured by value because the factory runs long after this call.
    frame::registerScreen(name, [name]() -> ui::Screen* { return new FakeScreen(name); });
}

void FrameTest::SetUp() {
    frame::testing::FrameTest::SetUp();
    FakeScreen::events().clear();
    FakeScreen::seen() = FakeScreen::Seen();
}
