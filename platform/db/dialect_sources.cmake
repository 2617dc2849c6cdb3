# The dialect translator and the functions it relies on at run time.
target_sources(brevalto_db PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/dialect.cpp
    ${CMAKE_CURRENT_LIST_DIR}/dialect_action.cpp
    ${CMAKE_CURRENT_LIST_DIR}/dialect_ast.h
    ${CMAKE_CURRENT_LIST_DIR}/dialect_calls.cpp
    ${CMAKE_CURRENT_LIST_DIR}/dialect_ddl.cpp
    ${CMAKE_CURRENT_LIST_DIR}/dialect_errors.h
    ${CMAKE_CURRENT_LIST_DIR}/dialect_expr.cpp
    ${CMAKE_CURRENT_LIST_DIR}/dialect_functions.h
    ${CMAKE_CURRENT_LIST_DIR}/dialect_parser.cpp
    ${CMAKE_CURRENT_LIST_DIR}/dialect_parser.h
    ${CMAKE_CURRENT_LIST_DIR}/dialect_select.cpp
    ${CMAKE_CURRENT_LIST_DIR}/dialect_support.h
    ${CMAKE_CURRENT_LIST_DIR}/dialect_support.cpp
    ${CMAKE_CURRENT_LIST_DIR}/dialect_tokens.cpp
    ${CMAKE_CURRENT_LIST_DIR}/dialect_translator.h
    ${CMAKE_CURRENT_LIST_DIR}/functions.cpp
    ${CMAKE_CURRENT_LIST_DIR}/functions_conversions.cpp
    ${CMAKE_CURRENT_LIST_DIR}/functions_dates.cpp
    ${CMAKE_CURRENT_LIST_DIR}/functions_internal.h
    ${CMAKE_CURRENT_LIST_DIR}/functions_numbers.cpp
    ${CMAKE_CURRENT_LIST_DIR}/functions_text.cpp
)
