# Tests of the stored-query catalogue, run on the fixture school.
brevalto_add_gtest(datastore_query_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/query_test_support.cpp
            ${CMAKE_CURRENT_LIST_DIR}/query_catalogue_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/query_people_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/query_courses_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/query_accounts_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/query_family_balance_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/query_invoice_runs_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/query_sample_school_test.cpp
    LIBS brevalto_datastore_test_support brevalto_datastore_testing ${BREVALTO_DATASTORE_TEST_LIBS} SQLite::SQLite3)
