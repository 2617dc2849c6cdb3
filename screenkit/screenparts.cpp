/*
 * Gives work screens their common opening, their display-only grids and the binding of their
 * record sources. openRecordSources reads the global DB_Database_Name, so that must be set before
 * it runs. followWrites does nothing on a source that is not open, so it belongs after
 * openRecordSources.
 */
#include "screenkit/screenparts.h"

#include "datastore/Global_DB_Handling.h"
#include "platform/ui/screen.h"
#include "services/Globals.h"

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
    // The screen is the connection's context object, so Qt drops both handlers when it is
    // destroyed and a handler capturing the screen's pointer is not run afterwards.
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
    // With no columns given, setColumns is not called at all, rather than called with an empty
    // list.
    if (!columns.isEmpty())
        grid->setColumns(columns);
    grid->setDataSource(source);
    return grid;
}

QString courseOrderQuery() {
    return Glob_Settings.Course_Order_Qry.isEmpty() ? QStringLiteral("Qry_Order_Courses_Title")
                                                    : Glob_Settings.Course_Order_Qry;
}

void openRecordSources(std::initializer_list<std::pair<data::RecordSource*, QString>> sources) {
    for (const auto& [source, recordSource] : sources) {
        // The database name and the source must both be set before refresh, which reads with them.
        source->setDatabaseName(DB_Database_Name);
        source->setRecordSource(recordSource);
        source->refresh();
    }
}

void followWrites(data::RecordSource* list, const QString& field) {
    // isOpen is tested first because the recordset is dereferenced next; a negative index means
    // the field is absent.
    if (list->isOpen() && list->recordset()->fieldIndex(field) >= 0)
        list->recordset()->followWrites(field);
}

} // namespace screenkit
