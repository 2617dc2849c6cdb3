# The stored-query catalogue's texts, the generators of the fixture and sample
# schools that tests and benchmarks build on, and the catalogue's benchmark.
target_sources(brevalto_datastore PRIVATE
    ${CMAKE_CURRENT_SOURCE_DIR}/Query_Definitions_Invoices.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/Query_Definitions_General.cpp
)

# Not part of the program: a small fixture school that tests can check by
# hand, a generated sample school of a realistic size, and running stored
# queries by name from tests and benchmarks.
set(brevalto_datastore_testing_sources
    ${CMAKE_CURRENT_SOURCE_DIR}/testing/Query_Runner.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/testing/Fixture_School.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/testing/Sample_School.cpp
)

if(BREVALTO_TESTS OR BREVALTO_BENCHMARKS)
    add_library(brevalto_datastore_testing STATIC ${brevalto_datastore_testing_sources})
    target_link_libraries(brevalto_datastore_testing PUBLIC brevalto_datastore brevalto_db Qt6::Core)

    if(BREVALTO_BENCHMARKS)
        brevalto_add_benchmark(datastore_query_bench
            SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/bench/query_catalogue_bench.cpp
            LIBS brevalto_datastore_testing brevalto_datastore brevalto_db SQLite::SQLite3 Qt6::Core)
        # A term's invoicing on the sample school through the script runner,
        # with the sample course-cost and term-invoicing scripts beside it.
        brevalto_add_benchmark(datastore_term_invoicing_bench
            SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/bench/term_invoicing_bench.cpp
            LIBS brevalto_datastore_testing brevalto_datastore brevalto_services
                 brevalto_ui brevalto_db Qt6::Core)
        target_compile_definitions(datastore_term_invoicing_bench PRIVATE
            BREVALTO_SAMPLE_SCRIPTS="${CMAKE_CURRENT_SOURCE_DIR}/bench/scripts")
    endif()
endif()
