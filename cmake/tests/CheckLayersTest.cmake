# Runs the layer check on small trees made for it: a tree that keeps to the
# layers must pass, and each way of including against them must stop it.
# cmake -DCHECK=<CheckLayers.cmake> -DWORK=<scratch folder> -P this file.
cmake_minimum_required(VERSION 3.25)

# A file of a tree: "path|the line it holds".
set(clean_tree
    "datastore/store.h|#include <QString>"
    "datastore/testing/fixture.h|#include \"datastore/store.h\""
    "datastore/testing/fixture.cpp|#include \"datastore/testing/fixture.h\""
    "frame/menu.h|#include \"datastore/store.h\""
    "frame/menu.cpp|#include \"menu.h\""
    "screenkit/kit.h|#include \"frame/menu.h\""
    "people/family.h|#include <screenkit/kit.h>"
    "people/family.cpp|#include \"../screenkit/kit.h\""
    "people/pupil.cpp|#include \"family.h\""
    "activities/exam.h|#include \"screenkit/kit.h\""
    "reports/reportcriteria.h|#include \"datastore/store.h\""
    "invoicing/autoinvoicing.cpp|#include \"reports/reportcriteria.h\""
    "invoicing/tests/screens_test.cpp|#include \"app/main.h\""
    "app/main.h|#include \"people/family.h\""
    "app/main.cpp|#include <activities/exam.h>")

# Each case: its name, then the file added to the clean tree.
set(offending_cases
    "angle bracket up the layers|frame/up.cpp|#include <people/family.h>"
    "quoted relative up the layers|frame/up.cpp|#include \"../people/family.h\""
    "relative from a deeper folder|frame/sub/up.cpp|#include \"../../screenkit/kit.h\""
    "steps back inside a root path|frame/up.cpp|#include \"datastore/../people/family.h\""
    "spaces around the hash|frame/up.cpp|  #  include   <screenkit/kit.h>"
    "the kit includes a subsystem|screenkit/up.cpp|#include \"people/family.h\""
    "across subsystems|people/across.cpp|#include \"activities/exam.h\""
    "across subsystems, relative|people/across.cpp|#include \"../activities/exam.h\""
    "across subsystems, angle bracket|people/across.cpp|#include <activities/exam.h>"
    "a shared module outside its pair|people/across.cpp|#include \"reports/reportcriteria.h\""
    "test support in the product|datastore/up.cpp|#include \"testsupport/main.h\""
    "a test fixture in the product|app/demo.cpp|#include \"datastore/testing/fixture.h\""
    "a test fixture beside it|datastore/up.cpp|#include \"testing/fixture.h\"")

function(make_tree folder)
    file(REMOVE_RECURSE "${folder}")
    foreach(entry IN LISTS ARGN)
        string(FIND "${entry}" "|" bar)
        string(SUBSTRING "${entry}" 0 ${bar} path)
        math(EXPR start "${bar} + 1")
        string(SUBSTRING "${entry}" ${start} -1 line)
        file(WRITE "${folder}/${path}" "${line}\n")
    endforeach()
endfunction()

function(run_check folder result_var output_var)
    execute_process(COMMAND "${CMAKE_COMMAND}" "-DROOT=${folder}" -P "${CHECK}"
                    RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
    set(${result_var} "${result}" PARENT_SCOPE)
    set(${output_var} "${out}${err}" PARENT_SCOPE)
endfunction()

set(failures "")

make_tree("${WORK}/clean" ${clean_tree})
run_check("${WORK}/clean" result output)
if(NOT result EQUAL 0)
    string(APPEND failures "the clean tree was refused:\n${output}\n")
endif()

foreach(case IN LISTS offending_cases)
    string(FIND "${case}" "|" bar)
    string(SUBSTRING "${case}" 0 ${bar} name)
    math(EXPR start "${bar} + 1")
    string(SUBSTRING "${case}" ${start} -1 file)
    string(REGEX MATCH "^[^|]+" offender "${file}")
    string(MAKE_C_IDENTIFIER "${name}" tree)
    make_tree("${WORK}/${tree}" ${clean_tree} "${file}")
    run_check("${WORK}/${tree}" result output)
    if(result EQUAL 0)
        string(APPEND failures "${name}: the check passed ${file}\n")
    else()
        string(FIND "${output}" "${offender} includes" named)
        if(named EQUAL -1)
            string(APPEND failures "${name}: the refusal does not name ${offender}:\n${output}\n")
        endif()
    endif()
endforeach()

file(REMOVE_RECURSE "${WORK}")
if(failures)
    message(FATAL_ERROR "${failures}")
endif()
