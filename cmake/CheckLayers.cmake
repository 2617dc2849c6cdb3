# Refuses an include that points up the layers, or across from one
# subsystem's screens to another's. Run by the build (target brevalto_layers)
# as a CMake script: cmake -DROOT=<source dir> -P this file.
#
# Each folder may include headers from the folders listed for it. Tests,
# benchmarks and fuzz targets sit above everything and are not checked.
# The order is: engine -> platform layers -> services -> data store ->
# frame -> screen kit -> subsystem screens -> program.
#
# A folder named "testing" holds what tests build on (fixtures, fault
# injection); the program's own sources include nothing from one.
#
# Every form of include is read: quoted and angle-bracket, by the path from
# the repository root or relative to the including file ("../frame/x.h",
# "x.h" beside it), with "." and ".." steps resolved. A path that names no
# folder of this repository (Qt, the standard library) is not checked.
cmake_minimum_required(VERSION 3.25)

get_filename_component(ROOT "${ROOT}" ABSOLUTE)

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
# subsystem does not come to depend on the other's screens. What one shows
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

set(layers
    "platform/db:platform_db" "platform/ui:platform_ui" "platform/data:platform_data"
    "platform/report:platform_report" "services:services" "datastore:datastore"
    "frame:frame" "screenkit:screenkit" "people:people" "courses:courses"
    "activities:activities" "invoicing:invoicing" "reports:reports" "app:app")

set(known_roots platform services datastore frame screenkit people courses activities invoicing
    reports app testsupport)

# The path from the repository root of the file that `header`, included
# from `source` in the given form ("quoted" or "angle"), names; empty when it
# lies outside the repository. A quoted include is found beside the
# including file when it is there (and a "./" or "../" one is always read
# from there), as the compiler does; else, like an angle-bracket one, from
# the repository root, the one include folder of the project.
function(resolve_include source form header out)
    get_filename_component(folder "${ROOT}/${source}" DIRECTORY)
    set(beside "${folder}/${header}")
    set(from_root "${ROOT}/${header}")
    cmake_path(NORMAL_PATH beside)
    cmake_path(NORMAL_PATH from_root)
    if(form STREQUAL "quoted" AND (EXISTS "${beside}" OR header MATCHES "^\\.\\.?/"))
        set(chosen "${beside}")
    else()
        set(chosen "${from_root}")
    endif()
    cmake_path(IS_PREFIX ROOT "${chosen}" NORMALIZE inside)
    if(inside)
        file(RELATIVE_PATH relative "${ROOT}" "${chosen}")
        set(${out} "${relative}" PARENT_SCOPE)
    else()
        set(${out} "" PARENT_SCOPE)
    endif()
endfunction()

set(failures "")
foreach(entry IN LISTS layers)
    string(REPLACE ":" ";" parts "${entry}")
    list(GET parts 0 folder)
    list(GET parts 1 allowed_var)
    set(allowed ${${allowed_var}})
    file(GLOB_RECURSE sources RELATIVE "${ROOT}"
         "${ROOT}/${folder}/*.h" "${ROOT}/${folder}/*.hpp" "${ROOT}/${folder}/*.cpp")
    foreach(source IN LISTS sources)
        if(source MATCHES "/(tests[^/]*|bench|fuzz)/")
            continue()
        endif()
        file(STRINGS "${ROOT}/${source}" includes
             REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"][^>\"]+[>\"]")
        foreach(line IN LISTS includes)
            string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*([<\"])([^>\"]+)[>\"].*" "\\1;\\2"
                   include "${line}")
            list(GET include 0 mark)
            list(GET include 1 header)
            if(mark STREQUAL "<")
                set(form angle)
            else()
                set(form quoted)
            endif()
            resolve_include("${source}" ${form} "${header}" path)
            if(path STREQUAL "")
                continue()
            endif()
            string(REGEX MATCH "^[^/]+" root "${path}")
            if(NOT root IN_LIST known_roots OR NOT path MATCHES "/")
                continue()
            endif()
            set(ok FALSE)
            foreach(prefix IN LISTS allowed)
                string(LENGTH "${prefix}/" prefix_length)
                string(SUBSTRING "${path}" 0 ${prefix_length} head)
                if(head STREQUAL "${prefix}/")
                    set(ok TRUE)
                    break()
                endif()
            endforeach()
            if(NOT ok AND "${folder}:${path}" IN_LIST shared_modules)
                set(ok TRUE)
            endif()
            if(ok AND path MATCHES "/testing/" AND NOT source MATCHES "/testing/")
                set(ok FALSE)
            endif()
            if(NOT ok)
                if(path STREQUAL header)
                    string(APPEND failures "  ${source} includes ${header}\n")
                else()
                    string(APPEND failures "  ${source} includes ${header} (${path})\n")
                endif()
            endif()
        endforeach()
    endforeach()
endforeach()

if(failures)
    message(FATAL_ERROR "Includes against the layer order "
        "(engine -> platform -> services -> datastore -> frame -> screenkit -> screens -> app) "
        "or across subsystems:\n${failures}")
endif()
