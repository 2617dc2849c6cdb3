# The shared dialogs of the frame: the text-box grid, the file chooser and
# the error-log viewer.
add_library(brevalto_frame_dialogs STATIC
    ${CMAKE_CURRENT_LIST_DIR}/General_TextBoxGrid.cpp
    ${CMAKE_CURRENT_LIST_DIR}/General_TextBoxGrid.h
    ${CMAKE_CURRENT_LIST_DIR}/frm_Select_File.cpp
    ${CMAKE_CURRENT_LIST_DIR}/frm_Select_File.h
    ${CMAKE_CURRENT_LIST_DIR}/frm_auditlog.cpp
    ${CMAKE_CURRENT_LIST_DIR}/frm_auditlog.h
)
target_link_libraries(brevalto_frame_dialogs PUBLIC brevalto_frame_services brevalto_ui)

if(BREVALTO_TESTS AND EXISTS ${CMAKE_CURRENT_LIST_DIR}/tests_dialogs/CMakeLists.txt)
    add_subdirectory(${CMAKE_CURRENT_LIST_DIR}/tests_dialogs)
endif()
