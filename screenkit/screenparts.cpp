#include "screenkit/screenparts.h"

#include "platform/ui/screen.h"

#include <QAction>
#include <QMenuBar>

namespace screenkit {

ScreenMenu openScreen(ui::Screen* screen, const QString& title, int width, int height,
                      std::function<void()> exit, std::function<void()> help) {
    screen->setWindowTitle(title);
    ui::place(screen, 0, 0, width, height);
    ScreenMenu menu;
    menu.exit =
        ui::addMenuEntry(screen->menuBar(), QStringLiteral("mnu_Exit"), QStringLiteral("E&xit"));
    menu.help =
        ui::addMenuEntry(screen->menuBar(), QStringLiteral("mnu_Help"), QStringLiteral("&Help"));
    QObject::connect(menu.exit, &QAction::triggered, screen, std::move(exit));
    QObject::connect(menu.help, &QAction::triggered, screen, std::move(help));
    return menu;
}

data::DataGrid* addShowingGrid(QWidget* parent, const QString& name, const QString& caption,
                               data::RecordSource* source, int left, int top, int width, int height,
                               const QList<data::GridColumn>& columns) {
    auto* grid = new data::DataGrid(name, parent);
    ui::place(grid, left, top, width, height);
    grid->setCaption(caption);
    grid->setAllowUpdate(false);
    if (!columns.isEmpty())
        grid->setColumns(columns);
    grid->setDataSource(source);
    return grid;
}

} // namespace screenkit
