# The frame's own screens: start-up and end of the program, the splash screen,
# the main menu, and the registry of screens that the menu opens by name.
add_library(brevalto_frame STATIC
    ${CMAKE_CURRENT_LIST_DIR}/Main.cpp
    ${CMAKE_CURRENT_LIST_DIR}/Main.h
    ${CMAKE_CURRENT_LIST_DIR}/frm_Startup.cpp
    ${CMAKE_CURRENT_LIST_DIR}/frm_Startup.h
    ${CMAKE_CURRENT_LIST_DIR}/frm_Main_Menu.cpp
    ${CMAKE_CURRENT_LIST_DIR}/frm_Main_Menu.h
    ${CMAKE_CURRENT_LIST_DIR}/screenregistry.cpp
    ${CMAKE_CURRENT_LIST_DIR}/screenregistry.h
)
target_link_libraries(brevalto_frame PUBLIC brevalto_frame_services brevalto_datastore brevalto_ui)
if(TARGET brevalto_frame_dialogs)
    target_link_libraries(brevalto_frame PUBLIC brevalto_frame_dialogs)
    target_compile_definitions(brevalto_frame PRIVATE BREVALTO_HAVE_FRAME_DIALOGS=1)
endif()
target_compile_definitions(brevalto_frame PRIVATE
    BREVALTO_VERSION_MAJOR=${PROJECT_VERSION_MAJOR}
    BREVALTO_VERSION_MINOR=${PROJECT_VERSION_MINOR})

if(BREVALTO_TESTS AND EXISTS ${CMAKE_CURRENT_LIST_DIR}/tests/CMakeLists.txt)
    add_subdirectory(${CMAKE_CURRENT_LIST_DIR}/tests)
endif()
include(${CMAKE_CURRENT_SOURCE_DIR}/admin.cmake OPTIONAL)
