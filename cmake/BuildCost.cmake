# What keeps the two builds CI makes within its time: the tests' own units
# get line tables alone for debug information, the test programs' sources
# are compiled together a few at a time, in the optimised build the test
# programs' own units are not optimised, and test programs are linked at a
# fixed address.
#
# The debug information of a test unit (GoogleTest's cases expand to much
# code) takes a quarter to a third of its compile time, in the sanitizer
# build and the optimised one alike, and every test program links it again.
# Line tables alone (-g1) keep what a sanitizer's or a crash's stack trace
# shows (functions, files and lines); a developer who wants to see a test's
# variables in the debugger configures with BREVALTO_FULL_TEST_DEBUG_INFO=ON.
# The product's own units keep full debug information in the test build;
# the school's build (scripts/user-build.sh) keeps line tables alone.
#
# A test program's sources (and those of a test fixture built once for
# several programs, an object library) are compiled as one unit per batch of
# BREVALTO_TEST_UNITY_BATCH files (CMake's unity build): each test file reads
# GoogleTest, Qt and the product's headers, and parsing them (and, in the
# sanitizer build, instrumenting their inline code) is most of its compile
# time; a batch reads them once. Names a test file keeps to itself (an
# unnamed namespace, a static function) must therefore differ from those of
# the other files of its program. BREVALTO_TEST_UNITY_BUILD=OFF compiles
# each file on its own. Static test libraries (stand-ins, fault seams) are
# left file by file: a link takes from an archive only the members it
# needs, and which replacement of a product seam is in place must not
# depend on how their files were batched.
#
# In the optimised build the test programs' own units (and their object
# fixtures) are compiled without optimisation: optimising GoogleTest's
# expanded cases costs compile time and gains the tests nothing. The product
# libraries they link are built exactly as the program is (though an inline
# function of a product header that a test unit compiles too may be linked
# from the test's copy, as from any one of its units' copies), as are the
# static test libraries the benchmarks link, the benchmarks themselves, and
# cold_catch_test, which proves the linking of the optimiser's cold parts
# and so keeps the product's flags and its units apart
# (BREVALTO_PRODUCT_FLAGS).
#
# Measured on engine_tests and ui_layer_test with their helpers (18 files,
# CPU time of their own units): 213 s file by file against 74 s batched in
# the sanitizer build; 204 s file by file at -O2 against 46 s batched at
# -O0 in the optimised build.
#
# A test program is linked at a fixed address (-no-pie): CTest runs each of
# its cases as a process of its own, some two thousand processes a CI run,
# and the dynamic loader's relocation of a position-independent sanitized
# test program (over a million relative relocations) took about a third of
# each start (0.35 s against 0.25 s). The program, the benchmarks and
# cold_catch_test stay position-independent, as the program ships.
#
# Precompiled headers are not used: on these machines a unit reads a
# precompiled QtCore and standard library (some 160 MB) in about the time it
# parses them, and every target's empty meta-object unit then takes six
# seconds instead of a fifth of one; the build as a whole was slower.
cmake_minimum_required(VERSION 3.25)

option(BREVALTO_FULL_TEST_DEBUG_INFO "Full debug information for the tests' own units" OFF)
option(BREVALTO_TEST_UNITY_BUILD "Compile the test programs' sources a batch at a time" ON)
set(BREVALTO_TEST_UNITY_BATCH 8 CACHE STRING "Test sources compiled together in one unit")

set(BREVALTO_TEST_DEBUG_INFO "")
if(NOT BREVALTO_FULL_TEST_DEBUG_INFO)
    set(BREVALTO_TEST_DEBUG_INFO $<$<CONFIG:Debug,RelWithDebInfo>:-g1>)
endif()

# Line tables alone for the units of every target built from test sources
# (cmake/Layers.cmake: tests, test libraries, benchmarks), in the
# configurations with debug information. Called once, after every target is
# defined.
function(brevalto_build_cost)
    brevalto_built_targets(products tests)
    foreach(target IN LISTS tests)
        get_target_property(type ${target} TYPE)
        target_compile_options(${target} PRIVATE ${BREVALTO_TEST_DEBUG_INFO})
        get_target_property(benchmark ${target} BREVALTO_BENCHMARK)
        get_target_property(product_flags ${target} BREVALTO_PRODUCT_FLAGS)
        if(benchmark OR product_flags OR NOT type MATCHES "^(EXECUTABLE|OBJECT_LIBRARY)$")
            continue()
        endif()
        target_compile_options(${target} PRIVATE $<$<NOT:$<CONFIG:Debug>>:-O0>)
        if(type STREQUAL "EXECUTABLE")
            target_link_options(${target} PRIVATE -no-pie)
        endif()
        if(BREVALTO_TEST_UNITY_BUILD)
            set_target_properties(${target} PROPERTIES UNITY_BUILD ON
                UNITY_BUILD_BATCH_SIZE ${BREVALTO_TEST_UNITY_BATCH})
            # GCC takes a batched file for a header, and warns of every case
            # (TEST_F) derived from a fixture in the file's unnamed namespace.
            if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
                target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
            endif()
        endif()
    endforeach()
endfunction()
