// Linked into a test, this replaces the program's weak seam::standIn().
#include "platform/ui/testing/Test_Stand_In.h"

#include "platform/ui/help.h"
#include "platform/ui/testing/Write_Faults.h"
#include "platform/ui/testing/responder.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTextBrowser>

#include <cerrno>
#include <fcntl.h>
#include <functional>
#include <map>
#include <unistd.h>

// Required by every program that links the library, so that linking it puts
// these definitions in place (brevalto_faults_library).
extern "C" const char brevalto_ui_testing_linked = 1;

namespace {

class TestUiSide final : public seam::UiSide {
public:
    // Not owned: the test must keep the responder alive while it is installed, and install null
    // before destroying it.
    ui::Responder* responder = nullptr;
    std::map<seam::Place, QString> places;
    std::optional<QSize> display;
    std::optional<QLocale> locale;
    std::optional<ui::LocaleItems> items;
    seam::EndingState endingState;
    QString writeDevice;
    qint64 room = -1; // of each saved file, -1 as the disk has
    qint64 taken = 0; // of the room, by the file being saved
    std::function<void()> beforeWrite;

    std::optional<int> answerBox(const QString& text, int style, const QString& title,
                                 int safe) override {
        if (!responder)
            return std::nullopt;
        return responder->answerBox(text, style, title, safe);
    }

    bool driveModal(ui::Screen& screen) override {
        if (!responder)
            return false;
        // The responder works the screen within this call; true then reports that no user is
        // needed.
        responder->driveDialog(screen);
        return true;
    }

    std::optional<bool> answerSystemDialog(const QString& title) override {
        if (!responder)
            return std::nullopt;
        // Counted as an unexpected box and cancelled, never a dialog that
        // waits.
        responder->answerBox(title, 0, QString());
        return false;
    }

    std::optional<QString> place(seam::Place place) override {
        const auto found = places.find(place);
        if (found == places.end())
            return std::nullopt;
        return found->second;
    }

    std::optional<QSize> displaySize() override { return display; }
    std::optional<QLocale> formatLocale() override { return locale; }
    std::optional<ui::LocaleItems> localeItems() override { return items; }
    seam::EndingState* ending() override { return &endingState; }

    // Handles one piece of a file being saved; first marks the piece that starts a new file. The
    // result is nullopt to leave the writing to the caller, 0 when the device took every byte, or
    // an errno value. The hook runs before anything else, so it also runs for a piece that is then
    // refused.
    std::optional<int> writeInstead(QByteArrayView bytes, bool first) override {
        if (beforeWrite)
            beforeWrite();
        if (first)
            taken = 0;
        // With room 10, pieces of 6 and 4 bytes pass (taken 6, then 10) and a further 1 byte gives
        // ENOSPC. The refused piece is not counted, and this check comes before any device is
        // opened.
        if (room >= 0) {
            // The disk fills at the piece that would pass its room.
            if (taken + bytes.size() > room)
                return ENOSPC;
            taken += bytes.size();
        }
        if (writeDevice.isEmpty())
            return std::nullopt;
        // A file's pieces follow one another on the device.
        const int fd = ::open(QFile::encodeName(writeDevice).constData(),
                              O_WRONLY | O_CLOEXEC | (first ? O_TRUNC : O_APPEND));
        if (fd < 0)
            return errno;
        int error = 0;
        const char* p = bytes.data();
        qsizetype left = bytes.size();
        while (left > 0 && error == 0) {
            // write may take fewer bytes than asked, so the loop moves on by n and tries the rest.
            // An EINTR leaves error at 0 and the same bytes are tried again.
            const ssize_t n = ::write(fd, p, size_t(left));
            if (n < 0) {
                if (errno != EINTR)
                    error = errno;
            } else if (n == 0) {
                error = ENOSPC; // no room and no error given: a full device
            } else {
                p += n;
                left -= n;
            }
        }
        ::close(fd);
        return error;
    }
};

// Built on first use, so it is ready even when called during another file's static initialization.
TestUiSide& testSide() {
    static TestUiSide side;
    return side;
}

} // namespace

seam::StandIn* seam::standIn() {
    return &ui::testing::testStandIn();
}

namespace ui {

void installResponder(Responder* responder) {
    testSide().responder = responder;
}

Responder* responder() {
    return testSide().responder;
}

void setProgramFolder(const QString& folder) {
    testing::setPlace(seam::Place::ProgramFolder, folder);
}

void setUserFolders(const QString& documents, const QString& data) {
    testing::setPlace(seam::Place::DocumentsFolder, documents);
    testing::setPlace(seam::Place::DataFolder, data);
}

// The empty entry makes place() return an empty path instead of nullopt; setPlace would erase the
// entry.
void setHelpFolder(const QString& folder) {
    // An empty help folder is one: the program then has no help.
    testSide().places[seam::Place::HelpFolder] = folder;
}

// Unlike setPlace, stores the path exactly as given, without cleanPath.
void setSettingsFile(const QString& path) {
    if (path.isEmpty())
        testSide().places.erase(seam::Place::SettingsFile);
    else
        testSide().places[seam::Place::SettingsFile] = path;
}

// A default QSize() is invalid and takes the override away; 0 by 0 is valid and is kept as a size.
void setDisplaySize(const QSize& twips) {
    testSide().display = twips.isValid() ? std::optional<QSize>(twips) : std::nullopt;
}

void setFormatLocale(std::optional<QLocale> locale) {
    testSide().locale = std::move(locale);
}

void setLocaleItems(std::optional<LocaleItems> items) {
    testSide().items = std::move(items);
}

// Finds the help window by its object name among the top-level widgets; the result is empty when
// no help is shown or its source is not a local file.
QString shownHelpPage() {
    if (!isHelpShown())
        return QString();
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* browser = qobject_cast<QTextBrowser*>(w);
            browser && browser->objectName() == QLatin1String("helpWindow"))
            return browser->source().toLocalFile();
    return QString();
}

namespace testing {

seam::StandIn& testStandIn() {
    static seam::StandIn standIn{&testSide()};
    return standIn;
}

void setPlace(seam::Place place, const QString& path) {
    if (path.isEmpty())
        testSide().places.erase(place);
    else
        testSide().places[place] = QDir::cleanPath(path);
}

// Assigns over the existing object, so a pointer already obtained from ending() stays good and
// sees the reset state.
void resetEnding() {
    testSide().endingState = seam::EndingState();
}

void setWriteDevice(const QString& device) {
    testSide().writeDevice = device;
}

// A negative value lifts the limit, and 0 refuses any piece that is not empty. The count of bytes
// taken is left alone; it restarts with the next file's first piece.
void setWriteRoom(qint64 bytes) {
    testSide().room = bytes;
}

void setBeforeEachWrite(std::function<void()> call) {
    testSide().beforeWrite = std::move(call);
}

} // namespace testing
} // namespace ui
