# The dialect translator and the functions it relies on at run time.
target_sources(brevalto_db PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/dialect.cpp
    ${CMAKE_CURRENT_LIST_DIR}/functions.cpp
)
