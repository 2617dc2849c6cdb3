# Database files, schema and its upgrade chain, the system row and the
# builders of the stored-query catalogue.
add_library(brevalto_datastore STATIC
    ${CMAKE_CURRENT_SOURCE_DIR}/datastoresupport.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/datastoresupport.h
    ${CMAKE_CURRENT_SOURCE_DIR}/General_DBdefs.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/General_DBdefs.h
    ${CMAKE_CURRENT_SOURCE_DIR}/Global_DB_Handling.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/Global_DB_Handling.h
    ${CMAKE_CURRENT_SOURCE_DIR}/DB_Schema.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/DB_Schema.h
    ${CMAKE_CURRENT_SOURCE_DIR}/DB_Upgrade.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/DB_Upgrade_Steps.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/DB_Upgrade_Steps.h
    ${CMAKE_CURRENT_SOURCE_DIR}/DB_Querydefs.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/DB_Build_Seams.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/DB_Build_Seams.h
    ${CMAKE_CURRENT_SOURCE_DIR}/Query_Definitions.h
    ${CMAKE_CURRENT_SOURCE_DIR}/Shown_Row.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/Shown_Row.h
)
target_link_libraries(brevalto_datastore PUBLIC brevalto_db brevalto_services Qt6::Core)

include(${CMAKE_CURRENT_SOURCE_DIR}/queries.cmake)

if(BREVALTO_TESTS)
    # Making a schema step fail and building a catalogue of a test's own:
    # the data store's part of the test build's stand-in (DB_Build_Seams.h).
    # Only tests link it.
    brevalto_faults_library(brevalto_datastore_faults
        SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/testing/Build_Faults.cpp
                ${CMAKE_CURRENT_SOURCE_DIR}/testing/Query_Catalogue_Override.h
                ${CMAKE_CURRENT_SOURCE_DIR}/testing/Schema_Step_Failure.h
        LIBS brevalto_datastore brevalto_ui_testing)

    # Database files of every older schema version, for the upgrade tests.
    add_library(brevalto_datastore_oldversions STATIC
        ${CMAKE_CURRENT_SOURCE_DIR}/testing/Old_Database_Generator.cpp
        ${CMAKE_CURRENT_SOURCE_DIR}/testing/Old_Database_Generator.h
    )
    target_link_libraries(brevalto_datastore_oldversions PUBLIC brevalto_datastore brevalto_db)
    add_subdirectory(${CMAKE_CURRENT_SOURCE_DIR}/tests)
endif()
include(${CMAKE_CURRENT_SOURCE_DIR}/rules.cmake)
