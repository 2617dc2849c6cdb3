# What keeps the two builds CI makes within its time: the tests' own units
# get line tables alone for debug information.
#
# The debug information of a test unit (GoogleTest's cases expand to much
# code) takes a quarter to a third of its compile time, in the sanitizer
# build and the optimised one alike, and every test program links it again.
# Line tables alone (-g1) keep what a sanitizer's or a crash's stack trace
# shows (functions, files and lines); a developer who wants to see a test's
# variables in the debugger configures with BREVALTO_FULL_TEST_DEBUG_INFO=ON.
# The product's own units keep full debug information in every build.
#
# Precompiled headers are not used: on these machines a unit reads a
# precompiled QtCore and standard library (some 160 MB) in about the time it
# parses them, and every target's empty meta-object unit then takes six
# seconds instead of a fifth of one; the build as a whole was slower.
cmake_minimum_required(VERSION 3.25)

option(BREVALTO_FULL_TEST_DEBUG_INFO "Full debug information for the tests' own units" OFF)

set(BREVALTO_TEST_DEBUG_INFO "")
if(NOT BREVALTO_FULL_TEST_DEBUG_INFO)
    set(BREVALTO_TEST_DEBUG_INFO $<$<CONFIG:Debug,RelWithDebInfo>:-g1>)
endif()

# Line tables alone for the units of every target built from test sources
# (cmake/Layers.cmake: tests, test libraries, benchmarks), in the
# configurations with debug information. Called once, after every target is
# defined.
function(brevalto_build_cost)
    brevalto_targets_below("${PROJECT_SOURCE_DIR}" targets)
    foreach(target IN LISTS targets)
        get_target_property(type ${target} TYPE)
        if(NOT type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY|EXECUTABLE)$")
            continue()
        endif()
        brevalto_is_test_target(${target} from_tests)
        if(from_tests)
            target_compile_options(${target} PRIVATE ${BREVALTO_TEST_DEBUG_INFO})
        endif()
    endforeach()
endfunction()
