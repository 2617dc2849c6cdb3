# The database administration screens: the change-defaults screen, the
# database-change and database-control screens, the database information
# screen and the About screen. Each registers itself with the screen
# registry, which switches its command on in the main menu.
#
# They form a library of their own, which the program links whole: a
# program (or a test) that does not link it has none of these screens
# registered.
add_library(brevalto_frame_admin STATIC
    ${CMAKE_CURRENT_LIST_DIR}/frm_Change_Defaults.cpp
    ${CMAKE_CURRENT_LIST_DIR}/frm_Change_Defaults.h
    ${CMAKE_CURRENT_LIST_DIR}/frm_DBChange.cpp
    ${CMAKE_CURRENT_LIST_DIR}/frm_DBChange.h
    ${CMAKE_CURRENT_LIST_DIR}/frm_DBControl.cpp
    ${CMAKE_CURRENT_LIST_DIR}/frm_DBControl.h
    ${CMAKE_CURRENT_LIST_DIR}/frm_db_stats.cpp
    ${CMAKE_CURRENT_LIST_DIR}/frm_db_stats.h
    ${CMAKE_CURRENT_LIST_DIR}/frm_About.cpp
    ${CMAKE_CURRENT_LIST_DIR}/frm_About.h
)
target_link_libraries(brevalto_frame_admin PUBLIC brevalto_frame brevalto_frame_dialogs
                                                  brevalto_datastore brevalto_ui)

if(BREVALTO_TESTS AND EXISTS ${CMAKE_CURRENT_LIST_DIR}/tests_admin/CMakeLists.txt)
    add_subdirectory(${CMAKE_CURRENT_LIST_DIR}/tests_admin)
endif()
