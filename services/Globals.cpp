/*
 * Holds the one definition and the start value of each shared variable, and empties the
 * selections, hand-over ids and changed-pupil list in one step.
 */
#include "services/Globals.h"

QString Glob_Log_File;
qint32 Glob_Form_BackColour = 0;
Startup_Settings Glob_Settings;
Display_Formats Glob_Formats;

Selection_List<qint32> Glob_Sel_Terms;
Selection_List<qint32> Glob_Sel_Courses;
Selection_List<qint32> Glob_Sel_Pupils;
Selection_List<qint32> Glob_Sel_Exams;
Selection_List<QDate> Glob_Sel_Activity_Dates;

qint32 Glob_Invoice_Id = -1;
qint32 Glob_Family_Id = -1;
qint32 Glob_Pupil_Id = -1;

Selection_List<qint32> Glob_Changed_Pupils;
bool Glob_Save_Pupil_List = false;

File_Select Glob_File_Select;
QStorageInfo Glob_Drive;

// Settings, formats, log path and file-chooser request are left untouched, so what was read at
// start-up survives the reset.
void Glob_Init_Globals() {
    Glob_Sel_Terms.reset();
    Glob_Sel_Courses.reset();
    Glob_Sel_Exams.reset();
    Glob_Sel_Pupils.reset();
    Glob_Sel_Activity_Dates.reset();
    Glob_Invoice_Id = -1;
    Glob_Family_Id = -1;
    Glob_Pupil_Id = -1;
    Glob_Changed_Pupils.reset();
    Glob_Save_Pupil_List = false;
}
