# Refuses an include that points up the layers. Run by the build (target
# brevalto_layers) as a CMake script: cmake -DROOT=<source dir> -P this file.
#
# Each folder may include headers from the folders listed for it. Tests,
# benchmarks and fuzz targets sit above everything and are not checked.
# The order is: engine -> platform layers -> services -> data store ->
# frame -> screen kit -> subsystem screens -> program.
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
# The subsystems' screens hand over to each other through the screen
# registry, but may share a header where one screen's module serves another.
set(screens           people courses activities invoicing reports ${screenkit})
set(app               app ${screens})

set(layers
    "platform/db:platform_db" "platform/ui:platform_ui" "platform/data:platform_data"
    "platform/report:platform_report" "services:services" "datastore:datastore"
    "frame:frame" "screenkit:screenkit" "people:screens" "courses:screens" "activities:screens"
    "invoicing:screens" "reports:screens" "app:app")

set(known_roots platform services datastore frame screenkit people courses activities invoicing reports app
    testsupport)

set(failures "")
foreach(entry IN LISTS layers)
    string(REPLACE ":" ";" parts "${entry}")
    list(GET parts 0 folder)
    list(GET parts 1 allowed_var)
    set(allowed ${${allowed_var}})
    file(GLOB_RECURSE sources RELATIVE "${ROOT}"
         "${ROOT}/${folder}/*.h" "${ROOT}/${folder}/*.cpp")
    foreach(source IN LISTS sources)
        if(source MATCHES "/(tests[^/]*|bench|fuzz)/")
            continue()
        endif()
        file(STRINGS "${ROOT}/${source}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^\"]+\"")
        foreach(line IN LISTS includes)
            string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*" "\\1" header "${line}")
            if(NOT header MATCHES "/")
                continue()
            endif()
            string(REGEX MATCH "^[^/]+" root "${header}")
            if(NOT root IN_LIST known_roots)
                continue()
            endif()
            set(ok FALSE)
            foreach(prefix IN LISTS allowed)
                string(LENGTH "${prefix}/" prefix_length)
                string(SUBSTRING "${header}" 0 ${prefix_length} head)
                if(head STREQUAL "${prefix}/")
                    set(ok TRUE)
                    break()
                endif()
            endforeach()
            if(NOT ok)
                string(APPEND failures "  ${source} includes ${header}\n")
            endif()
        endforeach()
    endforeach()
endforeach()

if(failures)
    message(FATAL_ERROR "Includes against the layer order "
        "(engine -> platform -> services -> datastore -> frame -> screenkit -> screens -> app):\n${failures}")
endif()
