# Refuses an include that points up the layers, or across from one
# subsystem's screens to another's, from what the compiler read. Run once
# each product target's units are compiled (cmake/Layers.cmake wires it in),
# as a CMake script:
#   cmake -DROOT=<source dir> -DBINARY=<build dir> -DTARGET=<target>
#         -DUNITS=<the target's units> -DHEADER_UNITS=<every header's unit>
#         [-DDEPFILE_SUFFIX=<.d or .d.kept>] -P this file
# where a units file holds one compiled translation unit a line,
# "<folder the compiler ran in>|<the target's folder>|<object file>", and the
# compiler wrote the object's dependency file beside it (<object>.d, or the
# copy kept of it in a Ninja build): every file the unit read, however its
# include was written. Each product header is also preprocessed on its own,
# so that what it reads is checked under its own layer, and each header and
# source once more with NDEBUG and optimisation the other way round (units
# under layers/other/), so that an include only one configuration compiles
# is checked in both. A source of the tests compiled into a product target
# is refused as such. Included with BREVALTO_LAYER_RULES_ONLY set, it only
# gives the rules (the layers, shared_modules, brevalto_layer_of).
#
# Each folder may include headers from the folders listed for it. Tests,
# benchmarks and fuzz targets sit above everything and are not checked; the
# program's own sources read nothing of theirs.
# The order is: engine -> platform layers -> services -> data store ->
# frame -> screen kit -> subsystem screens -> program.
#
# A folder named "testing" holds what tests build on (fixtures, fault
# injection); the program's own sources include nothing from one.
#
# A file of the repository in a folder that is no declared layer (a new top
# folder, a new platform folder) is refused wherever it is read or built:
# a new folder takes its place in the order here first.
cmake_minimum_required(VERSION 3.25)

set(platform_db       platform/db)
set(platform_ui       platform/ui ${platform_db})
set(platform_data     platform/data ${platform_ui})
set(platform_report   platform/report ${platform_ui})
set(platform_all      platform/db platform/ui platform/data platform/report)
set(services          services ${platform_all})
set(datastore         datastore ${services})
set(frame             frame ${datastore})
set(screenkit         screenkit ${frame})
# A subsystem's screens stand on the screen kit and below, and hand over to
# another subsystem's screens through the screen registry; they include
# nothing of another subsystem but the modules listed below.
set(people            people ${screenkit})
set(courses           courses ${screenkit})
set(activities        activities ${screenkit})
set(invoicing         invoicing ${screenkit})
set(reports           reports ${screenkit})
set(app               app people courses activities invoicing reports ${screenkit})

# The modules one subsystem may take from another, as "including
# subsystem:header", each with the reason it is shared. None of them opens a
# screen or includes one of its subsystem's screens, so the including
# subsystem does not come to depend on the other's screens: neither the
# module's header, with all it includes, nor its source (the same name, .cpp)
# reads a screen's header (screen_headers) or the screen registry, through
# which screens are opened by name. What one shows
# goes through the platform's message box and busy pointer (platform/ui),
# which every layer above the platform uses alike.
set(shared_modules
    # The report criteria (the user's chosen terms, courses, activity dates
    # and pupils) are chosen on the reports' criteria screen and read by
    # automated invoicing, which invoices what was chosen. They show nothing.
    "invoicing:reports/reportcriteria.h"
    # The invoicing work tables are filled from the chosen criteria in one
    # place; the reports' "make the invoices and print them" entries fill
    # them exactly as automated invoicing does, and make the invoices
    # through its term and activity runs. A run is shared with its refusals
    # and questions (invoices already there, a course without a cost), which
    # it asks itself, with the busy pointer up while a script runs; the
    # script runner below asks its own questions the same way. The questions
    # are part of what stops a run, so they are not passed in: a report
    # never makes invoices the automated screen would have stopped, nor asks
    # otherwise.
    "reports:invoicing/autoinvoicing.h"
)

# A screen's header, by the name every screen's header has (frm_<Name>.h),
# in a subsystem or the frame; and the registry that opens screens by name.
# A header of those folders that declares a screen under another name (a
# class derived from the screen or the record screen) is a screen's header
# too (brevalto_declares_screen).
set(screen_folders "^(frame|people|courses|activities|invoicing|reports|app)/")
set(screen_headers "${screen_folders}(.*/)?frm_[^/]*$")
set(screen_openers "frame/screenregistry.h")

set(layers
    "platform/db:platform_db" "platform/ui:platform_ui" "platform/data:platform_data"
    "platform/report:platform_report" "services:services" "datastore:datastore"
    "frame:frame" "screenkit:screenkit" "people:people" "courses:courses"
    "activities:activities" "invoicing:invoicing" "reports:reports" "app:app")


# The declared layer (its folder, the longest that holds it) of a path from
# the repository root; empty when no declared layer holds it.
function(brevalto_layer_of path out)
    set(found "")
    foreach(entry IN LISTS layers)
        string(REGEX REPLACE ":.*" "" folder "${entry}")
        if(path STREQUAL folder OR path MATCHES "^${folder}/")
            string(LENGTH "${folder}" length)
            string(LENGTH "${found}" found_length)
            if(length GREATER found_length)
                set(found "${folder}")
            endif()
        endif()
    endforeach()
    set(${out} "${found}" PARENT_SCOPE)
endfunction()

if(BREVALTO_LAYER_RULES_ONLY)
    return()
endif()

get_filename_component(ROOT "${ROOT}" ABSOLUTE)
get_filename_component(BINARY "${BINARY}" ABSOLUTE)

# The files of the repository (outside the build folder) that the unit
# compiled into `object` read, from the root, the unit's own source first
# (as "!<full path>" when the build made it); relative paths in the
# dependency file start from `cwd`.
if(NOT DEFINED DEPFILE_SUFFIX)
    set(DEPFILE_SUFFIX .d)
endif()

function(read_units_files cwd object out)
    set(depfile "${object}${DEPFILE_SUFFIX}")
    if(NOT IS_ABSOLUTE "${depfile}")
        set(depfile "${cwd}/${depfile}")
    endif()
    if(NOT EXISTS "${depfile}")
        message(FATAL_ERROR "${TARGET}: the compiler wrote no dependency file ${depfile}; "
                            "the layer check reads what the compiler read (-MD)")
    endif()
    file(READ "${depfile}" text)
    string(REPLACE "\\\n" " " text "${text}")
    string(REPLACE "\\ " "<space>" text "${text}")
    # The rule's target (the object) and its colon.
    string(REGEX REPLACE "^[^\n]*: " "" text "${text}")
    string(REGEX REPLACE "[ \t\r\n]+" ";" text "${text}")
    list(FILTER text EXCLUDE REGEX "^$")
    set(files "")
    set(first TRUE)
    foreach(entry IN LISTS text)
        string(REPLACE "<space>" " " entry "${entry}")
        cmake_path(ABSOLUTE_PATH entry BASE_DIRECTORY "${cwd}" NORMALIZE OUTPUT_VARIABLE full)
        string(FIND "${full}" "${ROOT}/" in_root)
        string(FIND "${full}" "${BINARY}/" in_build)
        if(in_root EQUAL 0 AND NOT in_build EQUAL 0)
            file(RELATIVE_PATH relative "${ROOT}" "${full}")
            list(APPEND files "${relative}")
        elseif(first)
            list(APPEND files "!${full}")
        endif()
        set(first FALSE)
    endforeach()
    set(${out} "${files}" PARENT_SCOPE)
endfunction()

include(${CMAKE_CURRENT_LIST_DIR}/TestPaths.cmake)

# True when `path` (from the root) is a file of the screens' folders that
# declares a class derived from a screen (ui::Screen, the record screen).
function(brevalto_declares_screen path out)
    set(${out} FALSE PARENT_SCOPE)
    if(NOT path MATCHES "${screen_folders}" OR NOT EXISTS "${ROOT}/${path}")
        return()
    endif()
    file(READ "${ROOT}/${path}" text)
    if(text MATCHES "(class|struct)[ \t\r\n]+[A-Za-z_0-9]+[^;{(]*:[^;{(]*[ \t\r\n:](Record)?Screen[ \t\r\n]*[{,]")
        set(${out} TRUE PARENT_SCOPE)
    endif()
endfunction()

# The files read by the unit that compiles `header` on its own, in this
# build's configuration (`kind` "headers") or the other ("other"), from the
# list of every header's unit.
function(read_header_closure header kind out)
    set(${out} "" PARENT_SCOPE)
    if(NOT DEFINED header_unit_lines)
        file(STRINGS "${HEADER_UNITS}" lines)
        set(header_unit_lines "${lines}" PARENT_SCOPE)
    else()
        set(lines "${header_unit_lines}")
    endif()
    foreach(line IN LISTS lines)
        string(FIND "${line}" "/layers/${kind}/${header}.layer.cpp" at)
        if(at EQUAL -1)
            continue()
        endif()
        string(REPLACE "|" ";" parts "${line}")
        list(GET parts 0 cwd)
        list(GET parts 2 object)
        read_units_files("${cwd}" "${object}" files)
        list(FILTER files EXCLUDE REGEX "^!")
        set(${out} "${files}" PARENT_SCOPE)
        return()
    endforeach()
endfunction()

# The folders each declared layer may include, by layer folder.
foreach(entry IN LISTS layers)
    string(REPLACE ":" ";" parts "${entry}")
    list(GET parts 0 folder)
    list(GET parts 1 allowed_var)
    set(allowed_${folder} ${${allowed_var}})
endforeach()

# The files preprocessed on their own (each has a unit under
# layers/headers/): a file of a lower layer that has none is read under its
# includer's layer alone, so nothing it includes is checked against its own.
file(STRINGS "${HEADER_UNITS}" lines)
foreach(line IN LISTS lines)
    if(line MATCHES "/layers/headers/(.+)\\.layer\\.cpp\\.o$")
        set(has_unit_${CMAKE_MATCH_1} TRUE)
    endif()
endforeach()

set(failures "")
file(STRINGS "${UNITS}" units)
foreach(unit IN LISTS units)
    if(unit STREQUAL "")
        continue()
    endif()
    string(REPLACE "|" ";" parts "${unit}")
    list(GET parts 0 cwd)
    list(GET parts 1 target_folder)
    list(GET parts 2 object)
    read_units_files("${cwd}" "${object}" files)
    if(object MATCHES "/layers/other/")
        set(kind other)
    else()
        set(kind headers)
    endif()
    list(GET files 0 first)
    if(first MATCHES "^!(.*)$")
        # Made by the build: a header preprocessed on its own stands for that
        # header, anything else (the meta-object code) for its target.
        set(made "${CMAKE_MATCH_1}")
        list(REMOVE_AT files 0)
        if(made MATCHES "\\.layer\\.cpp$")
            list(GET files 0 source)
        else()
            set(source "${target_folder}")
        endif()
    else()
        set(source "${first}")
        # A source of the tests compiled into a product target (through a
        # generator expression, which the configure guard cannot read).
        brevalto_is_test_path("${source}" source_from_tests)
        if(source_from_tests)
            string(APPEND failures "  ${source} is compiled into ${TARGET}, which is no test target, "
                                   "and only tests build on it\n")
            continue()
        endif()
    endif()
    brevalto_layer_of("${source}" layer)
    if(layer STREQUAL "")
        string(APPEND failures "  ${source} is in no declared layer\n")
        continue()
    endif()
    set(allowed ${allowed_${layer}})
    set(shared_read "")
    foreach(shared IN LISTS shared_modules)
        string(REPLACE ":" ";" pair "${shared}")
        list(GET pair 0 including)
        list(GET pair 1 module)
        if(including STREQUAL layer AND module IN_LIST files)
            read_header_closure("${module}" ${kind} closure)
            list(APPEND shared_read ${module} ${closure})
        endif()
        # The module itself, its header or its source, opens no screen.
        string(REGEX REPLACE "\\.[^./]*$" ".cpp" module_source "${module}")
        if(source STREQUAL module OR source STREQUAL module_source)
            foreach(path IN LISTS files)
                brevalto_declares_screen("${path}" declares_screen)
                if(path MATCHES "${screen_headers}" OR path IN_LIST screen_openers OR declares_screen)
                    string(APPEND failures "  ${source} includes ${path}, which opens a screen or is "
                                           "one, and ${including} shares the module\n")
                endif()
            endforeach()
        endif()
    endforeach()
    foreach(path IN LISTS files)
        if(path STREQUAL source)
            continue()
        endif()
        brevalto_is_test_path("${path}" from_tests)
        if(from_tests)
            string(APPEND failures "  ${source} includes ${path}, which only tests build on\n")
            continue()
        endif()
        brevalto_layer_of("${path}" path_layer)
        if(path_layer STREQUAL "")
            string(APPEND failures "  ${source} includes ${path}, in no declared layer\n")
            continue()
        endif()
        if(NOT path_layer STREQUAL layer AND NOT has_unit_${path})
            string(APPEND failures "  ${source} includes ${path}, which is checked under no "
                "layer of its own: name it as a header (.h) or an .inl, or keep it in ${layer}\n")
            continue()
        endif()
        set(ok FALSE)
        foreach(prefix IN LISTS allowed)
            if(path MATCHES "^${prefix}/")
                set(ok TRUE)
                break()
            endif()
        endforeach()
        if(NOT ok AND path IN_LIST shared_read)
            set(ok TRUE)
        endif()
        if(NOT ok)
            string(APPEND failures "  ${source} includes ${path}\n")
        endif()
    endforeach()
endforeach()

if(failures)
    list(REMOVE_DUPLICATES failures)
    message(FATAL_ERROR "${TARGET}: includes against the layer order "
        "(engine -> platform -> services -> datastore -> frame -> screenkit -> screens -> app) "
        "or across subsystems:\n${failures}")
endif()
