# The stored-query catalogue's texts, the generators of the fixture and sample
# schools that tests and benchmarks build on, and the catalogue's benchmark.
#
# The texts are data with no dependencies, in a library of their own, so that
# the translator's tests and fuzz corpus read the texts that ship.
add_library(brevalto_query_texts STATIC
    ${CMAKE_CURRENT_SOURCE_DIR}/Query_Definitions.h
    ${CMAKE_CURRENT_SOURCE_DIR}/Query_Definitions_Invoices.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/Query_Definitions_General.cpp
)
target_include_directories(brevalto_query_texts PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(brevalto_datastore PUBLIC brevalto_query_texts)

# A small fixture school that tests can check by hand, a generated sample
# school of a realistic size, and running stored queries by name from tests
# and benchmarks. The program's own build uses the generator once, for the
# demo school it ships (app/demoschool.cpp).
set(brevalto_datastore_testing_sources
    ${CMAKE_CURRENT_SOURCE_DIR}/testing/Query_Runner.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/testing/Fixture_School.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/testing/Sample_School.cpp
)

add_library(brevalto_datastore_testing STATIC ${brevalto_datastore_testing_sources})
target_link_libraries(brevalto_datastore_testing PUBLIC brevalto_datastore brevalto_db Qt6::Core)

if(BREVALTO_TESTS OR BREVALTO_BENCHMARKS)
    if(BREVALTO_BENCHMARKS)
        brevalto_add_benchmark(datastore_query_bench
            SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/bench/query_catalogue_bench.cpp
            LIBS brevalto_datastore_testing brevalto_datastore brevalto_db SQLite::SQLite3 Qt6::Core)
        # A term's invoicing on the sample school as the automated-invoicing
        # screen makes it, with the school's default scripts as they ship.
        brevalto_add_benchmark(datastore_term_invoicing_bench
            SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/bench/term_invoicing_bench.cpp
            LIBS brevalto_auto_invoicing brevalto_datastore_testing brevalto_datastore
                 brevalto_services brevalto_ui brevalto_db Qt6::Core)
        target_link_libraries(datastore_term_invoicing_bench PRIVATE SQLite::SQLite3)
        add_dependencies(datastore_term_invoicing_bench brevalto_sqlite)
        target_compile_definitions(datastore_term_invoicing_bench PRIVATE
            BREVALTO_SAMPLE_SCRIPTS="${PROJECT_SOURCE_DIR}/invoicing/scripts"
            BREVALTO_SQLITE_EXTENSION="$<TARGET_FILE:brevalto_sqlite>")
    endif()
endif()
