# The stored-query catalogue's texts, the generator of the sample school, the
# fixture school that tests and benchmarks build on, and the catalogue's
# benchmark.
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

# A generated sample school of a realistic size, for benchmarks and tests,
# and the demo school the program ships (app/demoschool.cpp): part of the
# program, so a library of its own.
add_library(brevalto_sample_school STATIC
    ${CMAKE_CURRENT_SOURCE_DIR}/Sample_School.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/Sample_School.h
)
target_link_libraries(brevalto_sample_school PUBLIC brevalto_datastore brevalto_db Qt6::Core)

# A small fixture school that tests can check by hand, and running stored
# queries by name from tests and benchmarks. The sample school comes with it.
set(brevalto_datastore_testing_sources
    ${CMAKE_CURRENT_SOURCE_DIR}/testing/Query_Runner.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/testing/Fixture_School.cpp
)

add_library(brevalto_datastore_testing STATIC ${brevalto_datastore_testing_sources})
target_link_libraries(brevalto_datastore_testing PUBLIC brevalto_sample_school brevalto_datastore
                                                        brevalto_db Qt6::Core)

if(BREVALTO_TESTS OR BREVALTO_BENCHMARKS)
    if(BREVALTO_BENCHMARKS)
        # A year's activity added to a sample school: the benchmarks' alone.
        add_library(brevalto_bench_school STATIC
            ${CMAKE_CURRENT_SOURCE_DIR}/bench/School_Activity.cpp
            ${CMAKE_CURRENT_SOURCE_DIR}/bench/School_Activity.h
        )
        target_link_libraries(brevalto_bench_school PUBLIC brevalto_sample_school brevalto_db
                                                           Qt6::Core)
        brevalto_add_benchmark(datastore_query_bench
            SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/bench/query_catalogue_bench.cpp
            LIBS brevalto_datastore_testing brevalto_datastore brevalto_db SQLite::SQLite3 Qt6::Core)
    endif()
endif()
