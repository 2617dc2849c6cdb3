// The data store stands below the screens: creating, opening and reading a
// database file needs no QApplication. This program has its own main and
// makes none; anything in the data store that reached for a widget would
// abort it.
#include "datastore/General_DBdefs.h"
#include "datastore/Global_DB_Handling.h"
#include "platform/ui/files.h"
#include "platform/ui/settings.h"
#include "platform/ui/testing/Test_Stand_In.h"
#include "services/Globals.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(DataStoreWithoutScreens, CreatesOpensAndReadsADatabase) {
    ASSERT_EQ(QCoreApplication::instance(), nullptr);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ui::setSettingsFile(dir.filePath(QStringLiteral("settings.ini")));
    ui::setProgramFolder(dir.path());
    Glob_Log_File = dir.filePath(QStringLiteral("brevalto.log"));

    DB_Create_Workspace();
    QString name = dir.filePath(QStringLiteral("Office.mdb"));
    ASSERT_TRUE(DB_Create_Database(name, true));
    EXPECT_TRUE(QFileInfo::exists(name));

    QString opened;
    ASSERT_TRUE(DB_Open_Database(name, false, opened));
    Sys_Record sys;
    EXPECT_TRUE(DB_Read_Sys(sys));
    DB_Close_All();
    DB_Close_Workspace();
}

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
