# Shared services of the frame: globals, error handling and the log,
# settings, locale formats, help, the recycle bin and screen switching.
add_library(brevalto_frame_services STATIC
    ${CMAKE_CURRENT_LIST_DIR}/Globals.cpp
    ${CMAKE_CURRENT_LIST_DIR}/Globals.h
    ${CMAKE_CURRENT_LIST_DIR}/Global_Error_Handling.cpp
    ${CMAKE_CURRENT_LIST_DIR}/Global_Error_Handling.h
    ${CMAKE_CURRENT_LIST_DIR}/Global_Libraries.cpp
    ${CMAKE_CURRENT_LIST_DIR}/Global_Libraries.h
    ${CMAKE_CURRENT_LIST_DIR}/Globals_Main.cpp
    ${CMAKE_CURRENT_LIST_DIR}/Globals_Main.h
)
target_link_libraries(brevalto_frame_services PUBLIC brevalto_ui brevalto_db)

if(BREVALTO_TESTS AND EXISTS ${CMAKE_CURRENT_LIST_DIR}/tests_services/CMakeLists.txt)
    add_subdirectory(${CMAKE_CURRENT_LIST_DIR}/tests_services)
endif()
