# Wires the layer check (CheckLayers.cmake) into the build and keeps what
# only tests build on out of the program. Included by the top CMakeLists.txt
# (and by the checks' own test projects, which build small trees with it).
#
# The layer check reads what the compiler read: every product target's
# compiler writes a dependency file beside each object (-MD, which CMake's
# Makefile and Ninja generators ask of GCC and Clang), listing every file the
# translation unit read however the include was written (through a macro,
# across a continued line, an included .inl or .cc). A header included only
# by higher layers would show up there under its includer's layer, so each
# product header (and .inl, .ipp, extension-less file: whatever another file
# may include) is also preprocessed on its own (the preprocessor is where
# every include is followed), in a library of its own that never goes into
# the program, and its dependency file is checked under the header's own
# layer; a file of another kind (.cc, .def) is part of its includer, and
# only one in the includer's own layer may be read. Each header and source
# is preprocessed once more with NDEBUG, and optimisation (__OPTIMIZE__), the
# other way round from the build's configuration, so that an include under
# #ifdef NDEBUG or #ifdef __OPTIMIZE__ is checked by the test build, and one
# under #ifndef NDEBUG by an optimised build. Ninja
# keeps the dependency files in its own log: cmake/keep-depfile.sh keeps a
# copy for the check. The check of a target runs as soon as its units are
# compiled, and a build with an include against the layers fails there, and
# again on every later build until the include is mended.
cmake_minimum_required(VERSION 3.25)

set(BREVALTO_LAYERS_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/CheckLayers.cmake)

include(${CMAKE_CURRENT_LIST_DIR}/TestPaths.cmake)

# True when `target` itself is built from test sources: one of its sources
# (an object library's objects taken in count as its sources) lies in a test
# folder, or it is named as a test library is (_faults, _testing, the tests'
# main). Its links are not followed here.
function(brevalto_is_test_target target out)
    set(${out} FALSE PARENT_SCOPE)
    get_target_property(imported ${target} IMPORTED)
    if(imported)
        return()
    endif()
    if(target MATCHES "_(testing|faults|oldversions)$|^brevalto_testmain$")
        set(${out} TRUE PARENT_SCOPE)
        return()
    endif()
    get_target_property(dir ${target} SOURCE_DIR)
    set(sources "")
    foreach(property SOURCES INTERFACE_SOURCES)
        get_target_property(listed ${target} ${property})
        if(listed)
            list(APPEND sources ${listed})
        endif()
    endforeach()
    foreach(source IN LISTS sources)
        if(source MATCHES "^\\$<TARGET_OBJECTS:([^>]+)>$")
            if(TARGET ${CMAKE_MATCH_1})
                brevalto_is_test_target(${CMAKE_MATCH_1} objects_from_tests)
                if(objects_from_tests)
                    set(${out} TRUE PARENT_SCOPE)
                    return()
                endif()
            endif()
            continue()
        endif()
        if(source MATCHES "^\\$<")
            continue()
        endif()
        cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY "${dir}" NORMALIZE OUTPUT_VARIABLE full)
        cmake_path(IS_PREFIX PROJECT_SOURCE_DIR "${full}" NORMALIZE inside)
        if(NOT inside)
            continue()
        endif()
        file(RELATIVE_PATH relative "${PROJECT_SOURCE_DIR}" "${full}")
        brevalto_is_test_path("${relative}" from_tests)
        if(from_tests)
            set(${out} TRUE PARENT_SCOPE)
            return()
        endif()
    endforeach()
endfunction()

# Calls `function` (with the arguments that follow) when the top folder's
# CMakeLists.txt has been read to its end and every other call deferred to
# then has run, so that it sees the targets and links that such a call makes
# too. Calls deferred through here run in the order they were made.
function(brevalto_call_last function)
    # A deferred call reads its arguments when it runs: they are written
    # into it here.
    set(arguments "")
    foreach(argument IN LISTS function ARGN)
        string(APPEND arguments " [==[${argument}]==]")
    endforeach()
    cmake_language(EVAL CODE "cmake_language(DEFER DIRECTORY [==[${CMAKE_SOURCE_DIR}]==] ID_VAR id
                   CALL brevalto_call_when_last${arguments})")
    set_property(GLOBAL APPEND PROPERTY BREVALTO_LAST_CALLS ${id})
endfunction()
function(brevalto_call_when_last function)
    cmake_language(DEFER DIRECTORY "${CMAKE_SOURCE_DIR}" GET_CALL_IDS pending)
    get_property(last GLOBAL PROPERTY BREVALTO_LAST_CALLS)
    set(others ${pending})
    if(others AND last)
        list(REMOVE_ITEM others ${last})
    endif()
    if(others)
        # Goes behind the calls still waiting (which may defer more).
        list(POP_FRONT last)
        set_property(GLOBAL PROPERTY BREVALTO_LAST_CALLS ${last})
        brevalto_call_last(${function} ${ARGN})
        return()
    endif()
    list(POP_FRONT last)
    set_property(GLOBAL PROPERTY BREVALTO_LAST_CALLS ${last})
    cmake_language(CALL ${function} ${ARGN})
endfunction()

# Keeps what only tests build on (fixtures, fault injection, the tests' main)
# out of `target`, a program the school runs, three times over. When the
# build is configured, once every target and link is made
# (brevalto_call_last), the configuration stops if `target` or any library
# it links however deeply is built from test sources. Every link of
# `target` runs through cmake/refuse-test-links.sh, which refuses the link
# when a file its command line names (an argument, an item of a -Wl, list, a
# word of a response file, an input of a linker script, a -l<name> found in
# the -L folders) is a library or object built from test sources, or an
# object of the project compiled from a test source (a unity batch that
# includes one too): the link line is what the program is made of, with
# every generator expression and every later link in it. And once `target`
# is linked, a step after its link (which no later setting takes away)
# refuses it, and removes it, when it or a shared library of the build it
# loads defines a symbol that only code built from test sources defines, or
# has no symbol table to tell: what the program holds, however it came to
# hold it.
function(brevalto_refuse_test_libraries target)
    brevalto_call_last(brevalto_refuse_test_libraries_now ${target})
    brevalto_guard_link(${target})
    add_custom_command(TARGET ${target} POST_BUILD
        COMMAND /bin/sh ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/refuse-test-links.sh holds ${target}
                ${BREVALTO_TEST_FILES_LIST} $<TARGET_FILE:${target}>
        COMMENT "Checking that ${target} holds no code built from test sources"
        VERBATIM)
    get_property(listed GLOBAL PROPERTY BREVALTO_TEST_FILES_LISTED)
    if(NOT listed)
        set_property(GLOBAL PROPERTY BREVALTO_TEST_FILES_LISTED TRUE)
        brevalto_call_last(brevalto_list_test_files)
    endif()
endfunction()

# Puts the link guard in front of `target`'s linker launcher, unless it is
# there already: called when the guard is asked for and again once the
# configuration is read to its end, so that a launcher set in between runs
# behind the guard instead of taking its place.
set(BREVALTO_LINK_GUARD ${CMAKE_CURRENT_LIST_DIR}/refuse-test-links.sh)
function(brevalto_guard_link target)
    get_target_property(launcher ${target} CXX_LINKER_LAUNCHER)
    if(NOT launcher)
        set(launcher "")
    endif()
    set(guard /bin/sh ${BREVALTO_LINK_GUARD} link ${target} ${BREVALTO_TEST_FILES_LIST})
    list(LENGTH guard length)
    list(LENGTH launcher launcher_length)
    if(NOT launcher_length LESS length)
        list(SUBLIST launcher 0 ${length} head)
        if(head STREQUAL guard)
            return()
        endif()
    endif()
    set_property(TARGET ${target} PROPERTY CXX_LINKER_LAUNCHER ${guard} ${launcher})
endfunction()

# The facts the link guard reads (refuse-test-links.sh), a line each,
# written when the build is generated: what counts as a test source, the
# source root, each library (T) and object (O) of a target built from test
# sources (E for the objects of a test program, which no target links but
# by naming them), each object a product target compiles (P) and each
# product library's file (L).
set(BREVALTO_TEST_FILES_LIST ${CMAKE_BINARY_DIR}/guard/test_files.txt)
function(brevalto_list_test_files)
    brevalto_built_targets(products tests)
    set(lines "")
    foreach(pattern IN LISTS BREVALTO_TEST_PATH_PATTERNS)
        string(APPEND lines "X|${pattern}\n")
    endforeach()
    string(APPEND lines "S|${PROJECT_SOURCE_DIR}\n")
    foreach(test IN LISTS tests)
        get_target_property(type ${test} TYPE)
        if(NOT type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY|EXECUTABLE)$")
            continue()
        endif()
        set(kind O)
        if(type STREQUAL "EXECUTABLE")
            set(kind E)
        endif()
        string(APPEND lines "$<$<BOOL:$<TARGET_OBJECTS:${test}>>:${kind}|${test}|$<JOIN:$<TARGET_OBJECTS:${test}>,\n${kind}|${test}|>\n>")
        if(NOT type MATCHES "^(OBJECT_LIBRARY|EXECUTABLE)$")
            string(APPEND lines "T|${test}|$<TARGET_FILE:${test}>\n")
        endif()
    endforeach()
    foreach(product IN LISTS products)
        if(product MATCHES "_layer_(headers|other)$")
            continue()
        endif()
        get_target_property(type ${product} TYPE)
        string(APPEND lines "$<$<BOOL:$<TARGET_OBJECTS:${product}>>:P|${product}|$<JOIN:$<TARGET_OBJECTS:${product}>,\nP|${product}|>\n>")
        if(type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY)$")
            string(APPEND lines "L|${product}|$<TARGET_FILE:${product}>\n")
        endif()
    endforeach()
    file(GENERATE OUTPUT ${BREVALTO_TEST_FILES_LIST} CONTENT "${lines}")
endfunction()

function(brevalto_refuse_test_libraries_now target)
    brevalto_guard_link(${target})
    set(seen "")
    set(queue ${target})
    while(queue)
        list(POP_FRONT queue lib)
        if(lib IN_LIST seen OR NOT TARGET ${lib} OR lib MATCHES "::")
            continue()
        endif()
        list(APPEND seen ${lib})
        brevalto_is_test_target(${lib} from_tests)
        if(from_tests)
            if(lib STREQUAL target)
                message(FATAL_ERROR "${target} is built from test sources")
            endif()
            message(FATAL_ERROR "${target} links ${lib}, a library built from test sources "
                                "that only tests may link")
        endif()
        foreach(property LINK_LIBRARIES INTERFACE_LINK_LIBRARIES SOURCES INTERFACE_SOURCES)
            get_target_property(links ${lib} ${property})
            if(NOT links)
                continue()
            endif()
            foreach(link IN LISTS links)
                if(property MATCHES "SOURCES$")
                    if(link MATCHES "^\\$<TARGET_OBJECTS:([^>]+)>$")
                        list(APPEND queue ${CMAKE_MATCH_1})
                    endif()
                    continue()
                endif()
                string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" link "${link}")
                list(APPEND queue ${link})
            endforeach()
        endforeach()
    endwhile()
endfunction()

# Every target defined in `dir` and the folders below it.
# The targets of the project that compile or link something, those built
# from product sources in products_out and those built from test sources
# (brevalto_is_test_target) in tests_out; given a third variable, the
# INTERFACE libraries that hold product sources (a header, or a source each
# user compiles as its own) in it: no object of theirs is compiled, so the
# layer check preprocesses their files itself, in both configurations.
function(brevalto_built_targets products_out tests_out)
    brevalto_targets_below("${PROJECT_SOURCE_DIR}" targets)
    set(products "")
    set(tests "")
    set(interfaces "")
    foreach(target IN LISTS targets)
        get_target_property(type ${target} TYPE)
        if(type STREQUAL "INTERFACE_LIBRARY" AND ARGC GREATER 2)
            brevalto_is_test_target(${target} from_tests)
            brevalto_repository_sources(${target} sources)
            if(sources AND NOT from_tests)
                list(APPEND interfaces ${target})
            endif()
            continue()
        endif()
        if(NOT type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY|EXECUTABLE)$")
            continue()
        endif()
        brevalto_is_test_target(${target} from_tests)
        if(from_tests)
            list(APPEND tests ${target})
        else()
            list(APPEND products ${target})
        endif()
    endforeach()
    set(${products_out} "${products}" PARENT_SCOPE)
    set(${tests_out} "${tests}" PARENT_SCOPE)
    if(ARGC GREATER 2)
        set(${ARGV2} "${interfaces}" PARENT_SCOPE)
    endif()
endfunction()

function(brevalto_targets_below dir out)
    get_property(targets DIRECTORY "${dir}" PROPERTY BUILDSYSTEM_TARGETS)
    get_property(subdirs DIRECTORY "${dir}" PROPERTY SUBDIRECTORIES)
    foreach(subdir IN LISTS subdirs)
        brevalto_targets_below("${subdir}" more)
        list(APPEND targets ${more})
    endforeach()
    set(${out} ${targets} PARENT_SCOPE)
endfunction()

# The files of a folder that the check preprocesses on their own, as it does
# a header: every file another may include but the build compiles none of.
# An .inl, .ipp or extension-less file read only by higher layers would
# otherwise be checked under its includers' layer alone.
set(BREVALTO_LAYER_HEADER_EXTENSIONS h hpp hh hxx inl ipp tpp tcc ixx)

# The file the layer check writes, when it configures, listing the targets it
# checks; layer_check_test finds no check in a build that has none.
set(BREVALTO_LAYER_TARGETS_FILE ${CMAKE_BINARY_DIR}/layers/checked_targets.txt)
file(REMOVE ${BREVALTO_LAYER_TARGETS_FILE})

# Ninja reads each dependency file the compiler writes into its own log and
# deletes it; the check reads them after the build has, so for Ninja the
# compiler of a checked unit runs through cmake/keep-depfile.sh, which keeps
# a copy beside it (<object>.d.kept). Make leaves them in place.
if(CMAKE_GENERATOR MATCHES "Ninja")
    set(BREVALTO_LAYER_DEPFILE_SUFFIX .d.kept)
else()
    set(BREVALTO_LAYER_DEPFILE_SUFFIX .d)
endif()
function(brevalto_keep_depfiles target)
    if(NOT CMAKE_GENERATOR MATCHES "Ninja")
        return()
    endif()
    get_target_property(launcher ${target} CXX_COMPILER_LAUNCHER)
    if(NOT launcher)
        set(launcher "")
    endif()
    set_property(TARGET ${target} PROPERTY CXX_COMPILER_LAUNCHER
        /bin/sh ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/keep-depfile.sh ${launcher})
endfunction()

# The sources `target` lists that the repository holds, each by its path
# from the repository root; a generator expression, a file outside the
# repository and one the build made (in the build folder) are left out.
function(brevalto_repository_sources target out)
    get_target_property(dir ${target} SOURCE_DIR)
    get_target_property(sources ${target} SOURCES)
    if(NOT sources)
        set(sources "")
    endif()
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "INTERFACE_LIBRARY")
        # What its users compile as their own.
        get_target_property(given ${target} INTERFACE_SOURCES)
        if(given)
            list(APPEND sources ${given})
        endif()
    endif()
    set(paths "")
    foreach(source IN LISTS sources)
        string(REGEX REPLACE "^\\$<BUILD_INTERFACE:([^$>]*)>$" "\\1" source "${source}")
        if(source MATCHES "^\\$<")
            continue()
        endif()
        cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY "${dir}" NORMALIZE OUTPUT_VARIABLE full)
        cmake_path(IS_PREFIX PROJECT_SOURCE_DIR "${full}" NORMALIZE inside)
        cmake_path(IS_PREFIX CMAKE_BINARY_DIR "${full}" NORMALIZE made)
        if(inside AND NOT made)
            file(RELATIVE_PATH relative "${PROJECT_SOURCE_DIR}" "${full}")
            list(APPEND paths "${relative}")
        endif()
    endforeach()
    list(REMOVE_DUPLICATES paths)
    set(${out} ${paths} PARENT_SCOPE)
endfunction()

# Puts the layer check on every product target of the project (every
# library, module and program not built from test sources). Called once;
# the check itself is put in place when the top folder's CMakeLists.txt has
# been read to its end, so that a target defined below the call (a folder
# added after it) is checked as any other.
function(brevalto_check_layers)
    brevalto_call_last(brevalto_check_layers_now)
endfunction()

# The product targets the build defines, written when the top folder's
# CMakeLists.txt has been read to its end, whether or where it calls the
# check: layer_check_test compares them with the targets checked.
set(BREVALTO_DEFINED_TARGETS_FILE ${CMAKE_BINARY_DIR}/layers/defined_targets.txt)
file(REMOVE ${BREVALTO_DEFINED_TARGETS_FILE})
function(brevalto_write_defined_targets)
    brevalto_built_targets(products tests interfaces)
    list(APPEND products ${interfaces})
    # Less the check's own preprocessed units, should the check have run
    # first.
    list(FILTER products EXCLUDE REGEX "_layer_(headers|other)$")
    list(JOIN products "\n" products)
    file(WRITE ${BREVALTO_DEFINED_TARGETS_FILE} "${products}\n")
endfunction()
if(CMAKE_CURRENT_SOURCE_DIR STREQUAL CMAKE_SOURCE_DIR)
    brevalto_call_last(brevalto_write_defined_targets)
endif()

function(brevalto_check_layers_now)
    set(BREVALTO_LAYER_RULES_ONLY TRUE)
    include(${BREVALTO_LAYERS_SCRIPT})
    brevalto_built_targets(products tests interfaces)
    list(APPEND products ${interfaces})

    # The headers each product target holds: those it lists, and each
    # product header no target lists goes with the target of the nearest
    # folder above it, so that every header is preprocessed on its own.
    set(listed "")
    set(top_folders "")
    list(JOIN BREVALTO_LAYER_HEADER_EXTENSIONS "|" extensions)
    foreach(target IN LISTS products)
        set(headers_of_${target} "")
        set(folders_of_${target} "")
        brevalto_repository_sources(${target} sources)
        foreach(source IN LISTS sources)
            if(source MATCHES "^(([^/]+)/(.*/)?)[^/]*$")
                list(APPEND top_folders "${CMAKE_MATCH_2}")
                list(APPEND folders_of_${target} "${CMAKE_MATCH_1}")
            endif()
            if(source MATCHES "\\.(${extensions})$")
                list(APPEND headers_of_${target} "${source}")
                list(APPEND listed "${source}")
            endif()
        endforeach()
    endforeach()
    list(REMOVE_DUPLICATES top_folders)
    set(patterns "")
    foreach(top IN LISTS top_folders)
        list(APPEND patterns "${PROJECT_SOURCE_DIR}/${top}/*")
    endforeach()
    set(every_file "")
    if(patterns)
        file(GLOB_RECURSE every_file RELATIVE "${PROJECT_SOURCE_DIR}" CONFIGURE_DEPENDS ${patterns})
    endif()
    set(every_header "")
    foreach(file IN LISTS every_file)
        get_filename_component(name "${file}" NAME)
        if(name MATCHES "\\.(${extensions})$" OR NOT name MATCHES "\\.")
            list(APPEND every_header "${file}")
        endif()
    endforeach()
    foreach(header IN LISTS every_header)
        brevalto_is_test_path("${header}" from_tests)
        if(from_tests OR header IN_LIST listed)
            continue()
        endif()
        set(owner "")
        set(owner_length -1)
        foreach(target IN LISTS products)
            get_target_property(dir ${target} SOURCE_DIR)
            file(RELATIVE_PATH folder "${PROJECT_SOURCE_DIR}" "${dir}")
            # The target's own folder, and the folders of its sources.
            set(folders ${folders_of_${target}})
            if(NOT folder STREQUAL "")
                list(APPEND folders "${folder}/")
            endif()
            foreach(folder IN LISTS folders)
                string(LENGTH "${folder}" length)
                string(FIND "${header}" "${folder}" at)
                if(at EQUAL 0 AND length GREATER owner_length)
                    set(owner ${target})
                    set(owner_length ${length})
                endif()
            endforeach()
        endforeach()
        if(owner)
            list(APPEND headers_of_${owner} "${header}")
        endif()
    endforeach()

    set(list_dir ${CMAKE_BINARY_DIR}/layers)
    # The build's own configuration and the other one: the sources and
    # headers are also preprocessed with NDEBUG (and Qt's QT_NO_DEBUG) the
    # other way round, so that an include compiled only in the shipped build
    # (under #ifdef NDEBUG), or only in the test build, is checked by either.
    # And optimised the other way round (__OPTIMIZE__), the last -O of the
    # build's flags telling how it is.
    string(TOUPPER "${CMAKE_BUILD_TYPE}" config)
    set(flags " ${CMAKE_CXX_FLAGS} ${CMAKE_CXX_FLAGS_${config}} ")
    if(flags MATCHES " [-/]DNDEBUG ")
        set(other_config -UNDEBUG -UQT_NO_DEBUG)
    else()
        set(other_config -DNDEBUG -DQT_NO_DEBUG)
    endif()
    string(REGEX MATCHALL " -O[^ ]*" levels "${flags}")
    list(POP_BACK levels level)
    if(level AND NOT level STREQUAL " -O0")
        list(APPEND other_config -O0)
    else()
        list(APPEND other_config -O2)
    endif()
    set(all_header_units "")
    set(header_owners "")
    set(checked_targets "")
    foreach(target IN LISTS products)
        get_target_property(dir ${target} SOURCE_DIR)
        get_target_property(binary_dir ${target} BINARY_DIR)
        file(RELATIVE_PATH folder "${PROJECT_SOURCE_DIR}" "${dir}")
        # Where the compiler runs, which relative paths in its dependency
        # files start from.
        if(CMAKE_GENERATOR MATCHES "Ninja")
            set(units_cwd ${CMAKE_BINARY_DIR})
        else()
            set(units_cwd ${binary_dir})
        endif()
        get_target_property(type ${target} TYPE)
        set(units "")
        if(NOT type STREQUAL "INTERFACE_LIBRARY")
            set(units "${units_cwd}|${folder}|$<JOIN:$<TARGET_OBJECTS:${target}>,\n${units_cwd}|${folder}|>")
        endif()

        # The product headers the target holds, each preprocessed on its own
        # in this configuration; they and the target's own sources, each
        # preprocessed on its own in the other. An INTERFACE library
        # compiles nothing of its own: its sources are preprocessed in both.
        brevalto_repository_sources(${target} compiled)
        list(FILTER compiled INCLUDE REGEX "\\.(cpp|cc|cxx|c\\+\\+|C)$")
        foreach(kind headers other)
            if(kind STREQUAL "headers" AND type STREQUAL "INTERFACE_LIBRARY")
                set(files ${headers_of_${target}} ${compiled})
            elseif(kind STREQUAL "headers")
                set(files ${headers_of_${target}})
            else()
                set(files ${headers_of_${target}} ${compiled})
            endif()
            set(kind_units "")
            foreach(file IN LISTS files)
                set(unit ${list_dir}/${kind}/${file}.layer.cpp)
                # By its path from the root, as the sources include it, so
                # that the unit is the same in every clone and the compiler
                # cache serves them all.
                file(CONFIGURE OUTPUT ${unit} CONTENT "#include \"${file}\"\n" @ONLY)
                list(APPEND kind_units ${unit})
                list(APPEND header_owners "${file}|${target}_layer_${kind}")
            endforeach()
            if(NOT kind_units)
                continue()
            endif()
            # With the target's own include folders and definitions, but
            # depending on no target, so that any target may wait for it.
            set(library ${target}_layer_${kind})
            add_library(${library} OBJECT EXCLUDE_FROM_ALL ${kind_units})
            # Only the files a unit reads are wanted, and the preprocessor
            # alone finds them: -M writes the dependency file the build asks
            # for (-MD -MF) and leaves the object empty. Parsing Qt's headers
            # as a compilation would take some seconds a header, on every
            # cold build. Its warnings are the real compilation's business.
            target_compile_options(${library} PRIVATE -M -w)
            if(kind STREQUAL "other")
                target_compile_options(${library} PRIVATE ${other_config})
            endif()
            set_target_properties(${library} PROPERTIES AUTOMOC OFF AUTOUIC OFF AUTORCC OFF
                                                        POSITION_INDEPENDENT_CODE ON)
            if(type STREQUAL "INTERFACE_LIBRARY")
                set(usage INTERFACE_)
            else()
                set(usage "")
            endif()
            target_include_directories(${library} SYSTEM PRIVATE ${PROJECT_SOURCE_DIR}
                $<TARGET_PROPERTY:${target},${usage}INCLUDE_DIRECTORIES>)
            target_compile_definitions(${library} PRIVATE
                $<TARGET_PROPERTY:${target},${usage}COMPILE_DEFINITIONS>)
            brevalto_keep_depfiles(${library})
            if(CMAKE_GENERATOR MATCHES "Ninja")
                set(library_cwd ${CMAKE_BINARY_DIR})
            else()
                set(library_cwd ${CMAKE_CURRENT_BINARY_DIR})
            endif()
            set(library_objects
                "${library_cwd}|${folder}|$<JOIN:$<TARGET_OBJECTS:${library}>,\n${library_cwd}|${folder}|>")
            if(units)
                string(APPEND units "\n")
            endif()
            string(APPEND units "${library_objects}")
            list(APPEND all_header_units "${library_objects}")
        endforeach()
        if(NOT type STREQUAL "INTERFACE_LIBRARY")
            brevalto_keep_depfiles(${target})
        endif()
        file(GENERATE OUTPUT ${list_dir}/${target}.units CONTENT "${units}\n")
        list(APPEND checked_targets ${target})
    endforeach()
    list(JOIN all_header_units "\n" all_header_units)
    file(GENERATE OUTPUT ${list_dir}/headers.units CONTENT "${all_header_units}\n")

    foreach(target IN LISTS products)
        # The check runs once the target's units and its headers' are
        # compiled, and again whenever one of them is compiled anew or the
        # rules change. It stamps nothing when it refuses, so every later
        # build refuses again.
        set(stamp ${list_dir}/${target}.checked)
        get_target_property(type ${target} TYPE)
        if(type STREQUAL "INTERFACE_LIBRARY")
            set(waits_for ${BREVALTO_LAYERS_SCRIPT})
            set(checked_after "")
        else()
            set(waits_for $<TARGET_OBJECTS:${target}> ${BREVALTO_LAYERS_SCRIPT})
            set(checked_after ${target})
        endif()
        foreach(kind headers other)
            if(TARGET ${target}_layer_${kind})
                list(APPEND waits_for $<TARGET_OBJECTS:${target}_layer_${kind}>)
                list(APPEND checked_after ${target}_layer_${kind})
            endif()
        endforeach()
        # A header another subsystem may include (shared_modules) is read
        # under the includer's layer together with all that it includes,
        # which its own unit tells: the check waits for that unit too.
        get_target_property(dir ${target} SOURCE_DIR)
        file(RELATIVE_PATH folder "${PROJECT_SOURCE_DIR}" "${dir}")
        brevalto_layer_of("${folder}" layer)
        set(target_layers ${layer})
        get_target_property(sources ${target} SOURCES)
        foreach(source IN LISTS sources)
            if(NOT source MATCHES "^\\$<")
                cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY "${dir}" NORMALIZE OUTPUT_VARIABLE full)
                file(RELATIVE_PATH relative "${PROJECT_SOURCE_DIR}" "${full}")
                brevalto_layer_of("${relative}" layer)
                list(APPEND target_layers ${layer})
            endif()
        endforeach()
        foreach(shared IN LISTS shared_modules)
            string(REPLACE ":" ";" shared "${shared}")
            list(GET shared 0 including)
            list(GET shared 1 module)
            if(NOT including IN_LIST target_layers)
                continue()
            endif()
            foreach(owner IN LISTS header_owners)
                if(owner MATCHES "^${module}\\|(.*)$")
                    list(APPEND waits_for $<TARGET_OBJECTS:${CMAKE_MATCH_1}>)
                    list(APPEND checked_after ${CMAKE_MATCH_1})
                endif()
            endforeach()
        endforeach()
        add_custom_command(OUTPUT ${stamp}
            COMMAND ${CMAKE_COMMAND} -DROOT=${PROJECT_SOURCE_DIR} -DBINARY=${CMAKE_BINARY_DIR}
                    -DTARGET=${target} -DUNITS=${list_dir}/${target}.units
                    -DDEPFILE_SUFFIX=${BREVALTO_LAYER_DEPFILE_SUFFIX}
                    -DHEADER_UNITS=${list_dir}/headers.units -P ${BREVALTO_LAYERS_SCRIPT}
            COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
            DEPENDS ${waits_for}
            COMMENT "Checking the layers of what ${target} includes"
            VERBATIM)
        add_custom_target(${target}_layers ALL DEPENDS ${stamp})
        if(checked_after)
            add_dependencies(${target}_layers ${checked_after})
        endif()
    endforeach()
    # One target for the whole check: Make walks the dependencies of each
    # target named on its command line anew, so naming every target's check
    # walks the shared libraries below them once for each.
    add_custom_target(layer_check)
    if(checked_targets)
        list(TRANSFORM checked_targets APPEND _layers OUTPUT_VARIABLE checks)
        add_dependencies(layer_check ${checks})
    endif()
    list(JOIN checked_targets "\n" checked_targets)
    file(WRITE ${BREVALTO_LAYER_TARGETS_FILE} "${checked_targets}\n")
endfunction()
