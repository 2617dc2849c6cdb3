# The shared dialogs of the frame: the text-box grid, the file chooser and
# the error-log viewer.
brevalto_frame_library(brevalto_frame_dialogs
    MODULES General_TextBoxGrid frm_Select_File frm_auditlog screenparts
    LIBS brevalto_services brevalto_ui
    TESTS tests_dialogs)

# The file chooser in tests: volumes and drive types of a test's own (its
# part of the test build's stand-in, Select_File_Seams.h), and answers for
# it, what a user does on it.
brevalto_faults_library(brevalto_frame_dialogs_testing
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/testing/File_Chooser_Faults.cpp
            ${CMAKE_CURRENT_LIST_DIR}/testing/File_Chooser_Faults.h
            ${CMAKE_CURRENT_LIST_DIR}/testing/File_Chooser_Answers.cpp
            ${CMAKE_CURRENT_LIST_DIR}/testing/File_Chooser_Answers.h
    LIBS brevalto_frame_dialogs brevalto_ui_testing)
