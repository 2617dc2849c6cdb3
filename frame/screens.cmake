# The frame's own screens: start-up and end of the program, the splash screen,
# the main menu, and the registry of screens that the menu opens by name.
brevalto_frame_library(brevalto_frame
    MODULES Main frm_Startup frm_Main_Menu screenregistry
    LIBS brevalto_services brevalto_frame_dialogs brevalto_datastore brevalto_data brevalto_ui
    TESTS tests)
target_compile_definitions(brevalto_frame PRIVATE
    BREVALTO_VERSION_MAJOR=${PROJECT_VERSION_MAJOR}
    BREVALTO_VERSION_MINOR=${PROJECT_VERSION_MINOR}
    BREVALTO_VERSION_REVISION=${PROJECT_VERSION_PATCH})

if(BREVALTO_TESTS)
    # Test fixture of the frame's screens (shared by the screen and the
    # administration tests).
    add_library(brevalto_frame_testing STATIC
        ${CMAKE_CURRENT_LIST_DIR}/testing/frametest.cpp
        ${CMAKE_CURRENT_LIST_DIR}/testing/frametest.h)
    target_link_libraries(brevalto_frame_testing PUBLIC brevalto_frame brevalto_frame_dialogs_testing
                          brevalto_ui_testing)
endif()
include(${CMAKE_CURRENT_SOURCE_DIR}/admin.cmake)
