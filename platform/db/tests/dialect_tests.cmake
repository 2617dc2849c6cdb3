# The dialect translator, run on a raw in-memory SQLite database.
brevalto_add_gtest(db_dialect_tests
    SOURCES
        ${CMAKE_CURRENT_LIST_DIR}/dialect_catalog_tests.cpp
        ${CMAKE_CURRENT_LIST_DIR}/dialect_select_tests.cpp
        ${CMAKE_CURRENT_LIST_DIR}/dialect_action_tests.cpp
        ${CMAKE_CURRENT_LIST_DIR}/dialect_ddl_tests.cpp
        ${CMAKE_CURRENT_LIST_DIR}/dialect_function_tests.cpp
    LIBS brevalto_db brevalto_query_texts SQLite::SQLite3)
