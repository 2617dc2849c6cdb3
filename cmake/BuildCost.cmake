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
# Qt's, GoogleTest's and the standard library's headers are precompiled,
# twice a build: the headers of QtCore and the standard library every product
# unit reads, once for the product's units (those of the product libraries,
# the program, the benchmarks and the static test libraries, compiled as the
# product is), and those with QtWidgets', GoogleTest's and GoogleMock's for the
# test programs' units. GCC takes a precompiled header only where every
# macro defined when it was made is defined alike and the flags that change
# code (optimisation, position independence) are the same: the product's is
# made by brevalto_db, the lowest product library (QtCore's definitions
# alone), and the tests' by brevalto_pch_testing, an object library of no
# code of its own that defines only what every test program does (QtCore's,
# QtGui's, QtWidgets' and GoogleTest's), compiled as the test programs are;
# every other unit reuses one of the two (-Winvalid-pch, an error in the
# test build, says so when it cannot). Only headers from outside the
# repository are precompiled, so every include of the project's own is read
# by each unit and stands in the dependency file the layer check reads. The
# meta-object unit of each target is left out: for most targets it is empty,
# and reading a precompiled header costs about two seconds of processor
# time, while parsing nothing costs none. Measured on eight product units of
# the sanitizer build picked at random (the engine, the platform's windows,
# the data store, the frame, the screen kit, the reports): 87.0 s of
# processor time with every header parsed, 62.2 s precompiled; making each
# precompiled header takes some 20 s once.
# With the compiler cache, a unit that reads a precompiled header is served
# only when the cache is told to ignore the header's time and definitions
# (sloppiness pch_defines,time_macros), which the launcher sets.
# BREVALTO_PRECOMPILED_HEADERS=OFF parses every header in every unit.
cmake_minimum_required(VERSION 3.25)

option(BREVALTO_FULL_TEST_DEBUG_INFO "Full debug information for the tests' own units" OFF)
option(BREVALTO_TEST_UNITY_BUILD "Compile the test programs' sources a batch at a time" ON)
set(BREVALTO_TEST_UNITY_BATCH 8 CACHE STRING "Test sources compiled together in one unit")
option(BREVALTO_PRECOMPILED_HEADERS "Precompile Qt's, GoogleTest's and the standard library's headers" ON)

# The headers precompiled for the product's units: QtCore's that they read
# most, and the standard library's.
set(BREVALTO_PRODUCT_PCH
    <QByteArray> <QDate> <QDateTime> <QDir> <QFile> <QFileInfo> <QHash> <QList>
    <QMap> <QSet> <QString> <QStringList> <QVariant>
    <algorithm> <functional> <map> <memory> <optional> <string> <utility> <vector>)
# And for the test programs' units: those, QtWidgets' that the screens'
# tests read most, GoogleTest and GoogleMock.
set(BREVALTO_TEST_PCH ${BREVALTO_PRODUCT_PCH}
    <QAction> <QApplication> <QComboBox> <QLabel> <QLineEdit> <QListWidget>
    <QPushButton> <QTemporaryDir> <QWidget>
    <gmock/gmock.h> <gtest/gtest.h>)

set(BREVALTO_TEST_DEBUG_INFO "")
if(NOT BREVALTO_FULL_TEST_DEBUG_INFO)
    set(BREVALTO_TEST_DEBUG_INFO $<$<CONFIG:Debug,RelWithDebInfo>:-g1>)
endif()

# The targets `target` links, however deeply, by the names they are linked
# by (a link inside a generator expression other than $<LINK_ONLY:...> is
# left out; an imported target's own links are not followed).
function(brevalto_linked_closure target out)
    set(seen "")
    set(queue ${target})
    list(LENGTH queue left)
    while(left GREATER 0)
        list(POP_FRONT queue current)
        list(LENGTH queue left)
        if(current IN_LIST seen OR NOT TARGET ${current})
            continue()
        endif()
        list(APPEND seen ${current})
        get_target_property(imported ${current} IMPORTED)
        if(imported)
            continue()
        endif()
        foreach(property LINK_LIBRARIES INTERFACE_LINK_LIBRARIES)
            get_target_property(links ${current} ${property})
            if(NOT links)
                continue()
            endif()
            foreach(link IN LISTS links)
                string(REGEX REPLACE "^\\$<LINK_ONLY:([^$>]*)>$" "\\1" link "${link}")
                if(NOT link MATCHES "^\\$<")
                    list(APPEND queue ${link})
                    list(LENGTH queue left)
                endif()
            endforeach()
        endforeach()
    endwhile()
    set(${out} ${seen} PARENT_SCOPE)
endfunction()

# Makes `target` compile its units with the precompiled header `donor`
# makes, but for its meta-object unit (see above).
function(brevalto_reuse_pch target donor)
    if(NOT target STREQUAL donor)
        set_property(TARGET ${target} PROPERTY PRECOMPILE_HEADERS_REUSE_FROM ${donor})
    endif()
    get_target_property(automoc ${target} AUTOMOC)
    if(automoc)
        get_target_property(binary_dir ${target} BINARY_DIR)
        set_source_files_properties(${binary_dir}/${target}_autogen/mocs_compilation.cpp
            TARGET_DIRECTORY ${target} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
    endif()
endfunction()

# Line tables alone for the units of every target built from test sources
# (cmake/Layers.cmake: tests, test libraries, benchmarks), in the
# configurations with debug information. Called once, after every target is
# defined.
function(brevalto_build_cost)
    brevalto_built_targets(products tests)
    set(product_pch "")
    set(test_pch "")
    if(BREVALTO_PRECOMPILED_HEADERS AND TARGET brevalto_db)
        set(product_pch brevalto_db)
        target_precompile_headers(brevalto_db PRIVATE ${BREVALTO_PRODUCT_PCH})
        if(BREVALTO_TESTS)
            set(test_pch brevalto_pch_testing)
            set(source ${CMAKE_BINARY_DIR}/pch/${test_pch}.cpp)
            file(CONFIGURE OUTPUT ${source} CONTENT
                "// Made by cmake/BuildCost.cmake: the unit that makes the test programs' precompiled header.\n")
            add_library(${test_pch} OBJECT ${source})
            set_target_properties(${test_pch} PROPERTIES AUTOMOC OFF)
            target_link_libraries(${test_pch} PRIVATE Qt6::Widgets GTest::gtest GTest::gmock)
            target_precompile_headers(${test_pch} PRIVATE ${BREVALTO_TEST_PCH})
            # Compiled as the test programs' units are, below.
            target_compile_options(${test_pch} PRIVATE ${BREVALTO_TEST_DEBUG_INFO}
                $<$<NOT:$<CONFIG:Debug>>:-O0>)
        endif()
    endif()
    # The product's units, and those compiled as the product's are (below),
    # reuse the product's precompiled header where they read QtCore as
    # brevalto_db does, through it.
    foreach(target IN LISTS products)
        get_target_property(type ${target} TYPE)
        if(product_pch AND NOT type STREQUAL "INTERFACE_LIBRARY")
            brevalto_linked_closure(${target} linked)
            if(product_pch IN_LIST linked)
                brevalto_reuse_pch(${target} ${product_pch})
            endif()
        endif()
    endforeach()
    foreach(target IN LISTS tests)
        get_target_property(type ${target} TYPE)
        target_compile_options(${target} PRIVATE ${BREVALTO_TEST_DEBUG_INFO})
        get_target_property(benchmark ${target} BREVALTO_BENCHMARK)
        get_target_property(product_flags ${target} BREVALTO_PRODUCT_FLAGS)
        set(linked "")
        if(product_pch)
            brevalto_linked_closure(${target} linked)
        endif()
        if(benchmark OR product_flags OR NOT type MATCHES "^(EXECUTABLE|OBJECT_LIBRARY)$")
            # With no precompiled header the name is empty, and if() finds
            # an empty name in an empty list.
            if(product_pch AND product_pch IN_LIST linked)
                brevalto_reuse_pch(${target} ${product_pch})
            endif()
            continue()
        endif()
        target_compile_options(${target} PRIVATE $<$<NOT:$<CONFIG:Debug>>:-O0>)
        if(test_pch AND "Qt6::Widgets" IN_LIST linked AND "GTest::gtest" IN_LIST linked
           AND "GTest::gmock" IN_LIST linked)
            brevalto_reuse_pch(${target} ${test_pch})
        endif()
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
