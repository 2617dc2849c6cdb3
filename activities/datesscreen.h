// The opening the exam timetable and the times and results screens share:
// each works on one activity date, chosen in a grid of the dates.
#pragma once

#include "platform/data/datagrid.h"
#include "platform/data/recordsource.h"
#include "screenkit/screenparts.h"

#include <QList>
#include <QString>

namespace activities {

// The screen's opening (screenkit::openWorkScreen), then the dates' record
// source (Data_Dates) and the grid that shows it (DBG_Dates), placed and
// captioned; the screen points the source at its dates when it loads.
template <class DatesScreen>
void openDatesScreen(DatesScreen* screen, const QString& title, int width, int height,
                     const QString& datesCaption, int left, int top, int gridWidth, int gridHeight,
                     const QList<data::GridColumn>& columns) {
    screenkit::openWorkScreen(screen, title, width, height);
    screen->Data_Dates = new data::RecordSource(QStringLiteral("Data_Dates"), screen);
    screen->DBG_Dates =
        screenkit::addShowingGrid(screen, QStringLiteral("DBG_Dates"), datesCaption,
                                  screen->Data_Dates, left, top, gridWidth, gridHeight, columns);
}

} // namespace activities
