# The shared dialogs of the frame: the text-box grid, the file chooser and
# the error-log viewer.
brevalto_frame_library(brevalto_frame_dialogs
    MODULES General_TextBoxGrid frm_Select_File Select_File_Seams frm_auditlog screenparts
    LIBS brevalto_services brevalto_ui
    TESTS tests_dialogs)

# Volumes and drive types of a test's own for the file chooser: the test
# side of the seams in Select_File_Seams.h.
brevalto_faults_library(brevalto_frame_dialogs_faults
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/testing/File_Chooser_Faults.cpp
            ${CMAKE_CURRENT_LIST_DIR}/testing/File_Chooser_Faults.h
    LIBS brevalto_frame_dialogs)

# Answers for the file chooser in tests: what a user does on it.
if(BREVALTO_TESTS)
    add_library(brevalto_frame_dialogs_testing STATIC
        ${CMAKE_CURRENT_LIST_DIR}/testing/File_Chooser_Answers.cpp
        ${CMAKE_CURRENT_LIST_DIR}/testing/File_Chooser_Answers.h)
    target_link_libraries(brevalto_frame_dialogs_testing PUBLIC brevalto_frame_dialogs)
endif()
