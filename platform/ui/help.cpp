/*
 * Shows help pages in one window, made at the first request and reused for later ones. The show
 * functions only choose a file name; showPage finds the page before it touches the window, so a
 * failed request leaves an open page standing.
 */
#include "platform/ui/help.h"

#include "platform/ui/UI_Seams.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QTextBrowser>
#include <QUrl>

namespace ui {

namespace {
struct HelpState {
    // Becomes null by itself when the window is deleted, on closing or with its parent, so the
    // next request makes a new one.
    QPointer<QTextBrowser> window;
};

HelpState& state() {
    static HelpState s;
    return s;
}

bool showPage(QWidget* owner, const QString& fileName) {
    const QString folder = helpFolder();
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return false;
    const QString path = QDir(folder).filePath(fileName);
    if (!QFileInfo(path).isFile())
        return false;
    auto& s = state();
    if (!s.window) {
        s.window = new QTextBrowser(owner ? owner->window() : nullptr);
        // Without this flag a browser with a parent would be drawn inside it.
        s.window->setWindowFlag(Qt::Window);
        s.window->setObjectName(QStringLiteral("helpWindow"));
        s.window->setAttribute(Qt::WA_DeleteOnClose);
        s.window->setWindowTitle(QCoreApplication::translate("help", "Help"));
        s.window->resize(640, 480);
        s.window->setOpenLinks(true);
    }
    s.window->setSearchPaths({folder});
    s.window->setSource(QUrl::fromLocalFile(path));
    s.window->show();
    s.window->raise();
    return true;
}
} // namespace

QString helpFolder() {
    if (seam::UiSide* standIn = seam::uiSide())
        if (std::optional<QString> folder = standIn->place(seam::Place::HelpFolder))
            return *folder;
    return QCoreApplication::applicationDirPath() + "/help";
}

bool showHelpTopic(QWidget* owner, int context) {
    if (context == 0)
        return false;
    // Context 12 opens "12.html"; 0 stands for no topic.
    return showPage(owner, QStringLiteral("%1.html").arg(context));
}

bool showHelpContents(QWidget* owner) {
    return showPage(owner, QStringLiteral("contents.html"));
}

bool showHelpOnHelp(QWidget* owner) {
    return showPage(owner, QStringLiteral("helponhelp.html"));
}

bool closeHelp() {
    auto& s = state();
    if (!s.window)
        return false;
    s.window->close();
    // Deletion on close is deferred, so the pointer is cleared now lest a request made before then
    // reuse the dying window.
    s.window.clear();
    return true;
}

bool isHelpShown() {
    return state().window && state().window->isVisible();
}

} // namespace ui
