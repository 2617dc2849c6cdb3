/*
 * Answers in the user's place for a run with nobody at the screen, and keeps the text of each
 * message box it answers. One DemoUiSide object is shared by all: seam::standIn hands it out,
 * setProgramFolder fills in its folder and answeredBoxes reads back its texts.
 */
#include "app/demo_stand_in.h"

#include "platform/ui/UI_Seams.h"
#include "platform/ui/messagebox.h"

#include <QDir>

namespace {

class DemoUiSide final : public seam::UiSide {
public:
    QString programFolder;
    QStringList boxes;

    std::optional<int> answerBox(const QString& text, int, const QString&, int safe) override {
        boxes << text;
        return safe;
    }
    bool driveModal(ui::Screen&) override { return true; }
    std::optional<bool> answerSystemDialog(const QString&) override { return false; }
    std::optional<QString> place(seam::Place place) override {
        // Until setProgramFolder has stored a folder that is not empty, this place gets no answer
        // either, just like the other places.
        if (place == seam::Place::ProgramFolder && !programFolder.isEmpty())
            return programFolder;
        return std::nullopt;
    }
    std::optional<QSize> displaySize() override { return std::nullopt; }
    std::optional<QLocale> formatLocale() override { return std::nullopt; }
    std::optional<ui::LocaleItems> localeItems() override { return std::nullopt; }
    seam::EndingState* ending() override { return nullptr; }
    std::optional<int> writeInstead(QByteArrayView, bool) override { return std::nullopt; }
};

DemoUiSide& demoSide() {
    static DemoUiSide side;
    return side;
}

} // namespace

seam::StandIn* seam::standIn() {
    static StandIn standIn{&demoSide()};
    return &standIn;
}

namespace demo {

void setProgramFolder(const QString& folder) {
    demoSide().programFolder = QDir::cleanPath(folder);
}

QStringList answeredBoxes() {
    return demoSide().boxes;
}

} // namespace demo
