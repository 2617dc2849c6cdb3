// Builds the demo database that the program's built-in default settings name
// (database/Demo.mdb beside the program), so a first run opens a school to
// try the program on straight away. An existing file is left as it is: a
// user's own data is never touched.
#include "app/demo_stand_in.h"
#include "app/demoschool.h"
#include "datastore/Global_DB_Handling.h"
#include "services/Globals_Main.h"

#include <QApplication>
#include <QDate>
#include <QDir>
#include <QFileInfo>

#include <cstdio>

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <database file>\n", argv[0]);
        return 2;
    }
    const QString path = QFileInfo(QString::fromLocal8Bit(argv[1])).absoluteFilePath();
    if (QFileInfo::exists(path))
        return 0;
    QDir().mkpath(QFileInfo(path).absolutePath());

    // Nobody is there to answer a box: each one is answered at once
    // (demo_stand_in.h) and printed instead.
    demo::setProgramFolder(QFileInfo(path).absolutePath() + QStringLiteral("/.."));
    Glob_Default_Settings(Glob_Settings);

    DB_Create_Workspace();
    QString error;
    const bool made = DB_Workspace && demo::makeDemoDatabase(path, QDate::currentDate(), &error);
    DB_Close_Workspace();

    for (const QString& text : demo::answeredBoxes())
        std::fprintf(stderr, "%s\n", qPrintable(text));
    if (!made) {
        // The program runs without it: the first run then asks for a
        // database on the database-change screen.
        std::fprintf(stderr, "warning: the demo database %s could not be made: %s\n",
                     qPrintable(path), qPrintable(error));
    }
    return 0;
}
