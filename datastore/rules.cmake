# The rules that span tables, the runner of SQL script files, and copying and
# merging databases.
target_sources(brevalto_datastore PRIVATE
    ${CMAKE_CURRENT_SOURCE_DIR}/Global_Run_SQL.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/Global_Run_SQL.h
    ${CMAKE_CURRENT_SOURCE_DIR}/Global_DB_Rules.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/Global_DB_Rules.h
    ${CMAKE_CURRENT_SOURCE_DIR}/DB_Copy_Merge.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/DB_Copy_Merge.h
)

set(brevalto_rules_test_sources
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/script_runner_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/rules_registers_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/rules_deletion_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/rules_bulk_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/copy_merge_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/datastore_safety_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/term_invoicing_test.cpp
)

if(BREVALTO_TESTS)
    # The fixture of the rules' tests and the crash tests: built once, linked
    # into each.
    add_library(brevalto_rules_test_support OBJECT
        ${CMAKE_CURRENT_SOURCE_DIR}/tests/rules_support.cpp
        ${CMAKE_CURRENT_SOURCE_DIR}/tests/rules_support.h)
    target_link_libraries(brevalto_rules_test_support PUBLIC
        brevalto_datastore_testing brevalto_datastore brevalto_services brevalto_ui_testing
        brevalto_db)

    brevalto_add_gtest(datastore_rules_tests
        SOURCES ${brevalto_rules_test_sources}
        LIBS brevalto_rules_test_support brevalto_fault_vfs brevalto_datastore_testing brevalto_datastore brevalto_services
             brevalto_ui_testing brevalto_db SQLite::SQLite3)
    target_compile_definitions(datastore_rules_tests PRIVATE
        BREVALTO_SCRIPT_FIXTURES="${CMAKE_CURRENT_SOURCE_DIR}/tests/scripts")
endif()

# Programs killed at random moments during the long operations. The suite
# strikes a few times per operation; the stress program, which CTest never
# runs, strikes hundreds of times (BREVALTO_CRASH_KILLS overrides both).
if(BREVALTO_TESTS)
    set(brevalto_crash_sources
        ${CMAKE_CURRENT_SOURCE_DIR}/tests/crash_harness_test.cpp)
    set(brevalto_crash_libs
        brevalto_rules_test_support brevalto_datastore_testing brevalto_datastore_oldversions brevalto_datastore
        brevalto_services brevalto_ui_testing brevalto_db)
    brevalto_add_gtest(datastore_crash_tests
        SOURCES ${brevalto_crash_sources}
        LIBS ${brevalto_crash_libs})
    add_executable(datastore_crash_stress ${brevalto_crash_sources})
    target_link_libraries(datastore_crash_stress PRIVATE
        brevalto_testmain GTest::gtest ${brevalto_crash_libs})
    target_compile_definitions(datastore_crash_stress PRIVATE BREVALTO_CRASH_KILLS_DEFAULT=200)
    # Copies of the crash test run side by side (96 runs, 8 at a time unless
    # told otherwise), as CI's parallel runs meet them.
    add_executable(datastore_crash_parallel ${CMAKE_CURRENT_SOURCE_DIR}/tests/crash_parallel.cpp)
    target_link_libraries(datastore_crash_parallel PRIVATE Qt6::Core)
    add_dependencies(datastore_crash_parallel datastore_crash_tests)
    target_compile_definitions(datastore_crash_parallel PRIVATE
        BREVALTO_CRASH_TEST_PROGRAM="$<TARGET_FILE:datastore_crash_tests>")
endif()
