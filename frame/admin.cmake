# The database administration screens: the change-defaults screen, the
# database-change and database-control screens, the database information
# screen and the About screen. Each registers itself with the screen
# registry, which switches its command on in the main menu.
#
# They form a library of their own, which the program links whole: a
# program (or a test) that does not link it has none of these screens
# registered.
brevalto_frame_library(brevalto_frame_admin
    MODULES frm_Change_Defaults frm_DBChange frm_DBControl frm_db_stats frm_About
    LIBS brevalto_frame brevalto_frame_dialogs brevalto_datastore brevalto_ui
    TESTS tests_admin)
