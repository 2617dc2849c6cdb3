# Builds small trees with the layer check (cmake/Layers.cmake and
# CheckLayers.cmake as the project uses them, with the build's own compiler
# and generator): a tree that keeps to the layers must build, and each way of
# including against them must stop the build, naming the file. Then the
# guard that keeps test code out of a program (the configure walk, the link
# line, what the linked program holds): a program that calls test code is
# refused, however it comes to link it.
# The trees are built with the build's own generator and with the other of
# the two developers use (Ninja and Make), when it is installed. Last, when
# CHECKED_TARGETS is given (the project's own build's list of the targets it
# checks), that the build checks every product target it defines (the list
# DEFINED_TARGETS names).
# cmake -DCMAKE_DIR=<cmake folder> -DWORK=<scratch folder> -DGENERATOR=<generator>
#       -DCOMPILER=<C++ compiler> [-DCHECKED_TARGETS=<file> -DDEFINED_TARGETS=<file>]
#       -P this file.
cmake_minimum_required(VERSION 3.25)

# Each run builds its trees in a folder of its own below WORK, so that two
# runs of one build (two ctest runs at once) leave each other alone.
file(MAKE_DIRECTORY "${WORK}")
execute_process(COMMAND mktemp -d "${WORK}/run.XXXXXXXX" OUTPUT_VARIABLE WORK
                RESULT_VARIABLE made OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT made EQUAL 0 OR NOT IS_DIRECTORY "${WORK}")
    message(FATAL_ERROR "no folder of this run's own could be made below the scratch folder")
endif()

# A file of a tree: "path|what it holds".
set(clean_tree
    "datastore/store.h|#include <string>"
    "datastore/store.cpp|#include \"store.h\""
    "datastore/testing/fixture.h|#include \"datastore/store.h\""
    "datastore/testing/fixture.cpp|#include \"datastore/testing/fixture.h\""
    "frame/menu.h|#include \"datastore/store.h\""
    "frame/menu.cpp|#include \"menu.h\""
    "screenkit/kit.h|#include \"frame/menu.h\""
    "screenkit/kit.cpp|#include \"kit.h\""
    "people/family.h|#include <screenkit/kit.h>"
    "people/family.cpp|#include \"../screenkit/kit.h\""
    "people/pupil.cpp|#include \"family.h\""
    "activities/exam.h|#include \"screenkit/kit.h\""
    "activities/exam.cpp|#include \"exam.h\""
    "reports/reportcriteria.h|#include \"datastore/store.h\"\n#include \"criteria_types.h\""
    "reports/criteria_types.h|#include <string>"
    "reports/reportcriteria.cpp|#include \"reports/reportcriteria.h\""
    "invoicing/autoinvoicing.cpp|#include \"reports/reportcriteria.h\""
    "invoicing/tests/screens_test.cpp|#include \"app/main.h\""
    "app/main.h|#include \"people/family.h\""
    "app/main.cpp|#include <activities/exam.h>")

# Each case: its name, the file that must be named (or, with a space in it,
# what the refusal must say), then the files added to the clean tree
# ("path|what it holds", as many as the case needs; "@semicolon@" stands for
# a semicolon, which would split the list). The cases are built together,
# each in files of its own, and each must be named.
set(offending_cases
    "angle bracket up the layers|frame/angle.cpp|frame/angle.cpp|#include <people/family.h>"
    "quoted relative up the layers|frame/relative.cpp|frame/relative.cpp|#include \"../people/family.h\""
    "relative from a deeper folder|frame/sub/deeper.cpp|frame/sub/deeper.cpp|#include \"../../screenkit/kit.h\""
    "steps back inside a root path|frame/steps.cpp|frame/steps.cpp|#include \"datastore/../people/family.h\""
    "spaces around the hash|frame/spaces.cpp|frame/spaces.cpp|  #  include   <screenkit/kit.h>"
    "the kit includes a subsystem|screenkit/up.cpp|screenkit/up.cpp|#include \"people/family.h\""
    "across subsystems|people/across.cpp|people/across.cpp|#include \"activities/exam.h\""
    "across subsystems, relative|people/across_relative.cpp|people/across_relative.cpp|#include \"../activities/exam.h\""
    "across subsystems, angle bracket|people/across_angle.cpp|people/across_angle.cpp|#include <activities/exam.h>"
    "a shared module outside its pair|people/shared.cpp|people/shared.cpp|#include \"reports/reportcriteria.h\""
    "another header beside a shared module|invoicing/beside.cpp|invoicing/beside.cpp|#include \"reports/reportcriteria.h\"\n#include \"reports/other.h\"|reports/other.h|#include <string>"
    "test support in the product|datastore/support.cpp|datastore/support.cpp|#include \"testsupport/main.h\"|testsupport/main.h|#include <string>"
    "a test fixture in the product|app/demo.cpp|app/demo.cpp|#include \"datastore/testing/fixture.h\""
    "a test fixture beside it|datastore/fixture_user.cpp|datastore/fixture_user.cpp|#include \"testing/fixture.h\""
    "an include through a macro|frame/macro.cpp|frame/macro.cpp|#define LAYER_HEADER \"people/family.h\"\n#include LAYER_HEADER"
    "a comment between the hash and include|frame/comment.cpp|frame/comment.cpp|#/* kept apart */include \"people/family.h\""
    "a line continued with a backslash|frame/continued.cpp|frame/continued.cpp|#include \\\n\"people/family.h\""
    "an included .inl|frame/with_inl.cpp|frame/with_inl.cpp|#include \"frame/part.inl\"|frame/part.inl|#include \"people/family.h\""
    "an included .cc|frame/with_cc.cpp|frame/with_cc.cpp|#include \"impl.cc\"|frame/impl.cc|#include \"../people/family.h\""
    "a header only higher layers include|frame/extra.h|frame/extra.h|#include \"people/family.h\"|people/uses.cpp|#include \"frame/extra.h\""
    "a new top folder between two layers|frame/bridged.cpp|frame/bridged.cpp|#include \"middle/bridge.h\"|middle/bridge.h|#include \"people/family.h\""
    "a new top folder's own sources|middle/bridge.cpp|middle/bridge.cpp|#include \"datastore/store.h\""
    "an include only the shipped build compiles|frame/shipped.cpp|frame/shipped.cpp|#ifdef NDEBUG\n#include \"people/family.h\"\n#endif"
    "an include only the test build compiles|frame/debugging.cpp|frame/debugging.cpp|#ifndef NDEBUG\n#include \"people/family.h\"\n#endif"
    "a header only higher layers include, in the shipped build|frame/shipped_extra.h|frame/shipped_extra.h|#ifdef NDEBUG\n#include \"people/family.h\"\n#endif|people/uses_shipped.cpp|#include \"frame/shipped_extra.h\""
    "an .inl only higher layers include|frame/only_up.inl|frame/only_up.inl|#include \"people/family.h\"|people/uses_inl.cpp|#include \"frame/only_up.inl\""
    "an .ipp only higher layers include|frame/only_up.ipp|frame/only_up.ipp|#include \"people/family.h\"|people/uses_ipp.cpp|#include \"frame/only_up.ipp\""
    "a header without extension only higher layers include|frame/bare|frame/bare|#include \"people/family.h\"|people/uses_bare.cpp|#include \"frame/bare\""
    "a lower layer's file of no header's kind|people/uses_def.cpp|people/uses_def.cpp|#include \"frame/table.def\"|frame/table.def|#include <string>"
    "a library defined after the check is called|frame/late_up.cpp|frame/late_up.cpp|#include \"people/family.h\""
    "a library made in a call deferred after the check's|frame/deferred_up.cpp|frame/deferred_up.cpp|#include \"people/family.h\""
    "an INTERFACE library's source, in the shipped build|frame/iface_shipped.cpp|frame/iface_shipped.cpp|#ifdef NDEBUG\n#include \"people/family.h\"\n#endif"
    "an include only the optimised build compiles|frame/optimised.cpp|frame/optimised.cpp|#ifdef __OPTIMIZE__\n#include \"people/family.h\"\n#endif"
    "a source of the tests compiled into a product library|datastore/tests/compiled_in.cpp is compiled into datastore_product|datastore/tests/compiled_in.cpp|#include \"datastore/store.h\""
    "a shared module includes its subsystem's screen|invoicing/autoinvoicing.h includes invoicing/frm_Auto_Invoice.h|invoicing/autoinvoicing.h|#include \"invoicing/frm_Auto_Invoice.h\"\n#include \"invoicing/run_screen.h\"|invoicing/frm_Auto_Invoice.h|#include \"screenkit/kit.h\"|invoicing/run_screen.h|#include \"screenkit/kit.h\"\nnamespace ui { struct Screen {}@semicolon@ }\nclass Run_Screen : public ui::Screen {}@semicolon@|reports/uses_auto.cpp|#include \"invoicing/autoinvoicing.h\"\n#include \"invoicing/frm_Auto_Invoice.h\""
    # (Its files are the case's above.)
    "a shared module includes a screen whose header is not named as one|invoicing/autoinvoicing.h includes invoicing/run_screen.h")

# The tree's build: each top folder's product sources and headers make one
# library, its test sources another (which the check leaves alone), all with
# the tree's root as include folder.
set(tree_project [=[
cmake_minimum_required(VERSION 3.25)
project(layer_tree CXX)
set(CMAKE_CXX_STANDARD 20)
include(${CMAKE_DIR}/Layers.cmake)
file(GLOB children RELATIVE ${PROJECT_SOURCE_DIR} CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/*)
foreach(top IN LISTS children)
    if(NOT IS_DIRECTORY ${PROJECT_SOURCE_DIR}/${top} OR top MATCHES "^build")
        continue()
    endif()
    file(GLOB_RECURSE files RELATIVE ${PROJECT_SOURCE_DIR} CONFIGURE_DEPENDS
         ${PROJECT_SOURCE_DIR}/${top}/*.cpp ${PROJECT_SOURCE_DIR}/${top}/*.h)
    list(FILTER files EXCLUDE REGEX "/(late|deferred|iface|compiled)_[^/]*$")
    set(product "")
    set(tests "")
    foreach(file IN LISTS files)
        brevalto_is_test_path(${file} from_tests)
        if(from_tests)
            list(APPEND tests ${file})
        else()
            list(APPEND product ${file})
        endif()
    endforeach()
    foreach(kind product tests)
        if("${${kind}}" MATCHES "\\.cpp")
            add_library(${top}_${kind} STATIC ${${kind}})
            target_include_directories(${top}_${kind} PUBLIC ${PROJECT_SOURCE_DIR})
        endif()
    endforeach()
endforeach()
# An INTERFACE library whose source each user compiles as its own.
file(GLOB iface RELATIVE ${PROJECT_SOURCE_DIR} CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/frame/iface_*.cpp)
if(iface)
    add_library(frame_iface INTERFACE)
    target_sources(frame_iface INTERFACE ${iface})
    target_include_directories(frame_iface INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(frame_product PRIVATE frame_iface)
endif()
# A source of the tests compiled into a product library, through a
# generator expression.
file(GLOB compiled_in CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/datastore/tests/compiled_*.cpp)
if(compiled_in)
    target_sources(datastore_product PRIVATE $<$<BOOL:ON>:${compiled_in}>)
endif()
brevalto_check_layers()
# A library made in a call deferred to the end of the configuration after
# the check's.
function(add_deferred_library)
    file(GLOB deferred RELATIVE ${PROJECT_SOURCE_DIR} CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/frame/deferred_*.cpp)
    if(deferred)
        add_library(frame_deferred STATIC ${deferred})
        target_include_directories(frame_deferred PUBLIC ${PROJECT_SOURCE_DIR})
    endif()
endfunction()
cmake_language(DEFER CALL add_deferred_library)
# A library defined below the call, as a folder added after it would be.
file(GLOB late RELATIVE ${PROJECT_SOURCE_DIR} CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/frame/late_*.cpp)
if(late)
    add_library(frame_late STATIC ${late})
    target_include_directories(frame_late PUBLIC ${PROJECT_SOURCE_DIR})
endif()
]=])

function(write_files folder)
    foreach(entry IN LISTS ARGN)
        string(FIND "${entry}" "|" bar)
        string(SUBSTRING "${entry}" 0 ${bar} path)
        math(EXPR start "${bar} + 1")
        string(SUBSTRING "${entry}" ${start} -1 text)
        string(REPLACE "@semicolon@" ";" text "${text}")
        file(WRITE "${folder}/${path}" "${text}\n")
    endforeach()
endfunction()

function(run what result_var output_var)
    execute_process(COMMAND ${ARGN} RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
    set(${result_var} "${result}" PARENT_SCOPE)
    set(${output_var} "${out}${err}" PARENT_SCOPE)
endfunction()

# Builds the clean tree, the tree with every offending case, and the tree
# mended, with `generator`; what went wrong is added to `failures`.
function(check_tree generator)
    set(failures "")
    set(GENERATOR "${generator}")
    set(tree "${WORK}/tree")
    file(REMOVE_RECURSE "${WORK}")
    write_files("${tree}" ${clean_tree})
    file(WRITE "${tree}/CMakeLists.txt" "${tree_project}")
    run(configure result output "${CMAKE_COMMAND}" -S "${tree}" -B "${tree}/build" -G "${GENERATOR}"
        "-DCMAKE_CXX_COMPILER=${COMPILER}" "-DCMAKE_DIR=${CMAKE_DIR}")
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "the clean tree did not configure:\n${output}")
    endif()
    run(build result output "${CMAKE_COMMAND}" --build "${tree}/build")
    if(NOT result EQUAL 0)
        string(APPEND failures "the clean tree was refused:\n${output}\n")
    endif()

    set(added "")
    set(paths "")
    foreach(case IN LISTS offending_cases)
        string(REPLACE "|" ";" fields "${case}")
        list(POP_FRONT fields name offender)
        while(fields)
            list(POP_FRONT fields path text)
            list(APPEND added "${path}|${text}")
            list(APPEND paths "${path}")
        endwhile()
    endforeach()
    write_files("${tree}" ${added})
    # Keeps going past the first refusal, so that every check runs.
    if(GENERATOR MATCHES "Ninja")
        set(keep_going -k 0)
    else()
        set(keep_going -k)
    endif()
    run(build result output "${CMAKE_COMMAND}" --build "${tree}/build" -- ${keep_going})
    if(result EQUAL 0)
        string(APPEND failures "the tree with every offending case built\n")
    endif()
    foreach(case IN LISTS offending_cases)
        string(REPLACE "|" ";" fields "${case}")
        list(GET fields 0 name)
        list(GET fields 1 offender)
        if(offender MATCHES " ")
            string(FIND "${output}" "${offender}" named)
            set(named_alone -1)
        else()
            string(FIND "${output}" "${offender} includes" named)
            string(FIND "${output}" "${offender} is in no declared layer" named_alone)
        endif()
        if(named EQUAL -1 AND named_alone EQUAL -1)
            string(APPEND failures "${name}: the build does not name ${offender}\n")
        endif()
    endforeach()
    if(failures)
        string(APPEND failures "The build's output:\n${output}\n")
    endif()

    # The tree mended builds again.
    foreach(path IN LISTS paths)
        file(REMOVE "${tree}/${path}")
    endforeach()
    run(build result output "${CMAKE_COMMAND}" --build "${tree}/build")
    if(NOT result EQUAL 0)
        string(APPEND failures "the mended tree was refused:\n${output}\n")
    endif()
    if(failures)
        set(failures "${generator}: ${failures}" PARENT_SCOPE)
    else()
        set(failures "" PARENT_SCOPE)
    endif()
endfunction()

set(failures "")
set(generators "${GENERATOR}")
if(GENERATOR MATCHES "Ninja")
    find_program(other_tool NAMES gmake make)
    set(other_generator "Unix Makefiles")
else()
    find_program(other_tool ninja)
    set(other_generator "Ninja")
endif()
if(other_tool)
    list(APPEND generators "${other_generator}")
endif()
set(all_failures "")
foreach(generator IN LISTS generators)
    check_tree("${generator}")
    string(APPEND all_failures "${failures}")
endforeach()
set(failures "${all_failures}")

# The guard that keeps test code out of a program the school runs: the
# configure guard, the link guard on its link line, and the check of what
# it holds once linked. CASE names a way a program comes to hold code built
# from test sources; "none" holds none. A case's program calls the test
# code it links (USES), so that what it links is really in it.
set(guard_project [=[
cmake_minimum_required(VERSION 3.25)
project(guard_tree CXX)
include(${CMAKE_DIR}/Layers.cmake)
add_library(store STATIC datastore/store.cpp)
add_executable(program app/main.cpp)
target_link_libraries(program PRIVATE store)
if(USES)
    target_compile_definitions(program PRIVATE USES=${USES})
endif()
if(CASE STREQUAL "an object library from a tests folder")
    add_library(fault_vfs OBJECT platform/db/tests/fault_vfs.cpp)
    target_link_libraries(store PUBLIC fault_vfs)
elseif(CASE STREQUAL "its objects among the sources")
    add_library(fault_vfs OBJECT platform/db/tests/fault_vfs.cpp)
    target_sources(store PRIVATE $<TARGET_OBJECTS:fault_vfs>)
elseif(CASE STREQUAL "a library from a testing folder, two links down")
    add_library(fixture STATIC datastore/testing/fixture.cpp)
    add_library(middle STATIC datastore/middle.cpp)
    target_link_libraries(middle PUBLIC fixture)
    target_link_libraries(store PRIVATE middle)
elseif(CASE STREQUAL "a faults library by name")
    add_library(store_faults STATIC datastore/middle.cpp)
    target_link_libraries(program PRIVATE store_faults)
elseif(CASE STREQUAL "a source of the tests in a product library")
    target_sources(store PRIVATE datastore/tests/helper.cpp)
elseif(CASE STREQUAL "a source of the tests in a product library, through a generator expression")
    target_sources(store PRIVATE $<$<BOOL:ON>:datastore/tests/helper.cpp>)
elseif(CASE STREQUAL "test objects in a product library, through a generator expression")
    add_library(fault_vfs OBJECT platform/db/tests/fault_vfs.cpp)
    target_sources(store PRIVATE $<$<BOOL:ON>:$<TARGET_OBJECTS:fault_vfs>>)
elseif(CASE STREQUAL "a unity build of the program")
    set_target_properties(program PROPERTIES UNITY_BUILD ON)
    target_sources(program PRIVATE $<$<BOOL:ON>:datastore/tests/helper.cpp>)
elseif(CASE MATCHES "^a shared product library that links a test library")
    add_library(fixture STATIC datastore/testing/fixture.cpp)
    set_target_properties(fixture PROPERTIES POSITION_INDEPENDENT_CODE ON)
    add_library(shared_store SHARED datastore/shared_store.cpp)
    target_link_libraries(shared_store PRIVATE $<$<BOOL:ON>:fixture>)
    target_link_libraries(program PRIVATE shared_store)
    if(CASE MATCHES "no run path")
        # It loads the library through LD_LIBRARY_PATH or the loader's cache.
        set_target_properties(program PROPERTIES SKIP_BUILD_RPATH ON)
    endif()
elseif(CASE MATCHES "^a link |^the program's linker launcher|^a stripped program")
    add_library(fixture STATIC datastore/testing/fixture.cpp)
endif()
brevalto_refuse_test_libraries(program)
# Links made after the guard's call: a line further down, a call deferred
# to the end of the configuration, a generator expression, an option.
if(CASE STREQUAL "a link made after the guard's call")
    target_link_libraries(program PRIVATE fixture)
elseif(CASE STREQUAL "a link made in a call deferred after the guard's")
    cmake_language(DEFER CALL target_link_libraries program PRIVATE fixture)
elseif(CASE STREQUAL "a link through a generator expression")
    target_link_libraries(program PRIVATE $<$<NOT:$<CONFIG:Release>>:fixture>)
elseif(CASE STREQUAL "a link of the archive's file among the link options")
    add_dependencies(program fixture)
    target_link_options(program PRIVATE $<TARGET_FILE:fixture>)
elseif(CASE STREQUAL "a link of an object compiled from a test source")
    target_sources(program PRIVATE $<$<BOOL:ON>:datastore/tests/helper.cpp>)
elseif(CASE STREQUAL "a link by -L and -l")
    add_dependencies(program fixture)
    target_link_libraries(program PRIVATE -L$<TARGET_FILE_DIR:fixture> -lfixture)
elseif(CASE STREQUAL "a link by -l: and the archive's file name")
    add_dependencies(program fixture)
    target_link_options(program PRIVATE -L$<TARGET_FILE_DIR:fixture>)
    target_link_libraries(program PRIVATE -l:libfixture.a)
elseif(CASE STREQUAL "a link in a -Wl, list")
    add_dependencies(program fixture)
    target_link_libraries(program PRIVATE
        -Wl,--whole-archive,$<TARGET_FILE:fixture>,--no-whole-archive)
elseif(CASE STREQUAL "a link in a response file")
    add_dependencies(program fixture)
    file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/fixture.rsp
         CONTENT "-Wl,--whole-archive \"$<TARGET_FILE:fixture>\" -Wl,--no-whole-archive\n")
    target_link_options(program PRIVATE @${CMAKE_BINARY_DIR}/fixture.rsp)
elseif(CASE STREQUAL "a stripped program that links a test archive through a linker script")
    add_dependencies(program fixture)
    file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/fixture.ld
         CONTENT "/* The fixture, as a library of its own. */\nGROUP ( $<TARGET_FILE:fixture> )\n")
    target_link_options(program PRIVATE -s)
    target_link_libraries(program PRIVATE ${CMAKE_BINARY_DIR}/fixture.ld)
elseif(CASE STREQUAL "a stripped program that links a test archive by -Wl,--library,<name>")
    add_dependencies(program fixture)
    target_link_options(program PRIVATE -s)
    target_link_libraries(program PRIVATE -Wl,--library-path,$<TARGET_FILE_DIR:fixture>,--library,fixture)
elseif(CASE STREQUAL "a stripped program that links a copy of a test archive")
    # A file of no target the guard knows: what the program holds is all
    # that tells, and a stripped program holds no symbol to read.
    add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/libcopied.a
        COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:fixture> ${CMAKE_BINARY_DIR}/libcopied.a
        DEPENDS fixture)
    add_custom_target(copied DEPENDS ${CMAKE_BINARY_DIR}/libcopied.a)
    add_dependencies(program copied)
    target_link_options(program PRIVATE -s)
    target_link_libraries(program PRIVATE ${CMAKE_BINARY_DIR}/libcopied.a)
elseif(CASE STREQUAL "the program's linker launcher set again after the guard's call")
    set_property(TARGET program PROPERTY CXX_LINKER_LAUNCHER env)
    target_link_libraries(program PRIVATE $<$<BOOL:ON>:fixture>)
endif()
]=])
set(guard "${WORK}/guard")
# (Built as well as configured: the sources are written one by one, as
# their semicolons would split a list.)
foreach(source "datastore/store.cpp|void store() {}"
               "datastore/middle.cpp|void middle() {}"
               "datastore/testing/fixture.cpp|void fixture() {}"
               "datastore/tests/helper.cpp|void helper() {}"
               "platform/db/tests/fault_vfs.cpp|void fault_vfs() {}")
    write_files("${guard}" "${source}")
endforeach()
file(WRITE "${guard}/datastore/shared_store.cpp" "void fixture();\nvoid shared_store() { fixture(); }\n")
file(WRITE "${guard}/app/main.cpp" "#ifdef USES\nvoid USES();\n#endif\nint main() {\n#ifdef USES\n    USES();\n#endif\n}\n")
file(WRITE "${guard}/CMakeLists.txt" "${guard_project}")
# Each case: its name, what the refusal must say (a target's name alone
# stands for "program links <target>,"), and the test code its program
# calls.
set(guard_cases
    "none||"
    "an object library from a tests folder|fault_vfs|fault_vfs"
    "its objects among the sources|store|fault_vfs"
    "a library from a testing folder, two links down|fixture|"
    "a faults library by name|store_faults|middle"
    "a source of the tests in a product library|store|helper"
    "a link made after the guard's call|fixture|fixture"
    "a link made in a call deferred after the guard's|fixture|fixture"
    "a link through a generator expression|fixture|fixture"
    "a link of the archive's file among the link options|fixture|"
    "a link of an object compiled from a test source|program is built from test sources|helper"
    "a source of the tests in a product library, through a generator expression|program links store, which is built from test sources|helper"
    "test objects in a product library, through a generator expression|fault_vfs(), defined by|fault_vfs"
    "a link by -L and -l|fixture|fixture"
    "a link by -l: and the archive's file name|fixture|fixture"
    "a link in a -Wl, list|fixture|fixture"
    "a link in a response file|fixture|fixture"
    "a unity build of the program|program is built from test sources|helper"
    "a shared product library that links a test library|fixture() in |shared_store"
    "a shared product library that links a test library, the program with no run path|fixture() in |shared_store"
    "a stripped program that links a test archive through a linker script|fixture|fixture"
    "a stripped program that links a test archive by -Wl,--library,<name>|fixture|fixture"
    "a stripped program that links a copy of a test archive|has no symbol table|fixture"
    "the program's linker launcher set again after the guard's call|fixture|fixture")
# Configures the guard's tree afresh for a case and, when the configuration
# passes, builds it.
function(build_guard_case name uses result_var output_var)
    file(REMOVE_RECURSE "${guard}/build")
    run(configure result output "${CMAKE_COMMAND}" -S "${guard}" -B "${guard}/build"
        -G "${GENERATOR}" "-DCMAKE_CXX_COMPILER=${COMPILER}" "-DCMAKE_DIR=${CMAKE_DIR}"
        "-DCASE=${name}" "-DUSES=${uses}")
    if(result EQUAL 0)
        run(build result built "${CMAKE_COMMAND}" --build "${guard}/build")
        string(APPEND output "${built}")
    endif()
    set(${result_var} "${result}" PARENT_SCOPE)
    set(${output_var} "${output}" PARENT_SCOPE)
endfunction()

# Each case is configured and, when the configuration passes, built: the
# guard must stop one or the other, naming what the program holds.
foreach(case IN LISTS guard_cases)
    string(REPLACE "|" ";" fields "${case}")
    list(GET fields 0 name)
    list(GET fields 1 offender)
    list(GET fields 2 uses)
    build_guard_case("${name}" "${uses}" result output)
    if(name STREQUAL "none")
        if(NOT result EQUAL 0)
            string(APPEND failures "guard: a program linking no test library was refused:\n${output}\n")
        endif()
        continue()
    endif()
    if(result EQUAL 0)
        string(APPEND failures "guard: ${name}: the program was configured and linked\n")
    elseif(EXISTS "${guard}/build/program")
        string(APPEND failures "guard: ${name}: the program refused is left in the build\n")
    else()
        if(offender MATCHES " ")
            string(FIND "${output}" "${offender}" named)
        else()
            string(FIND "${output}" "program links ${offender}," named)
        endif()
        if(named EQUAL -1)
            string(APPEND failures "guard: ${name}: the refusal does not name ${offender}:\n${output}\n")
        endif()
    endif()
endforeach()

# The symbols the check read of each object are kept from one link to the
# next: a test library changed after a program passed is read again, and
# what the program takes of it now is refused.
file(WRITE "${guard}/datastore/shared_store.cpp" "void shared_store() {}\n")
build_guard_case("a shared product library that links a test library" shared_store result output)
if(NOT result EQUAL 0)
    string(APPEND failures "guard: a shared product library that takes nothing of a test library was refused:\n${output}\n")
else()
    file(WRITE "${guard}/datastore/testing/fixture.cpp" "void fixture() {}\nvoid fixture_changed() {}\n")
    file(WRITE "${guard}/datastore/shared_store.cpp" "void fixture_changed();\nvoid shared_store() { fixture_changed(); }\n")
    run(build result output "${CMAKE_COMMAND}" --build "${guard}/build")
    string(FIND "${output}" "fixture_changed() in " named)
    if(result EQUAL 0 OR named EQUAL -1)
        string(APPEND failures "guard: a test library changed after the program passed: "
                               "what the program takes of it now is not refused:\n${output}\n")
    endif()
endif()

if(DEFINED CHECKED_TARGETS)
    set(checked "")
    if(EXISTS "${CHECKED_TARGETS}")
        file(STRINGS "${CHECKED_TARGETS}" checked)
    endif()
    list(LENGTH checked count)
    if(count EQUAL 0)
        string(APPEND failures "the build checks the layers of no target: "
                               "the top CMakeLists.txt no longer calls brevalto_check_layers()\n")
    endif()
    set(defined "")
    if(DEFINED DEFINED_TARGETS AND EXISTS "${DEFINED_TARGETS}")
        file(STRINGS "${DEFINED_TARGETS}" defined)
    endif()
    if(NOT defined)
        string(APPEND failures "the build wrote no list of the product targets it defines\n")
    endif()
    set(unchecked ${defined})
    list(REMOVE_ITEM unchecked ${checked})
    if(unchecked)
        list(JOIN unchecked ", " unchecked)
        string(APPEND failures "the build defines product targets whose layers it does not check: ${unchecked}\n")
    endif()
endif()

file(REMOVE_RECURSE "${WORK}")
if(failures)
    message(FATAL_ERROR "${failures}")
endif()
