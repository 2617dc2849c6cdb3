# Automated invoicing: the work tables of a selection, the checks and the
# term and activity runs (autoinvoicing), and the screen
# (frm_Auto_Invoice). The school's default invoicing scripts, in scripts/,
# are copied beside the program by app/CMakeLists.txt.
# The work tables, the checks and the runs have no screen in them: the
# reports screen fills the work tables and makes invoices through them too.
add_library(brevalto_auto_invoicing_tables STATIC
    ${CMAKE_CURRENT_LIST_DIR}/autoinvoicing.cpp
    ${CMAKE_CURRENT_LIST_DIR}/autoinvoicing.h
)
target_link_libraries(brevalto_auto_invoicing_tables PUBLIC
    brevalto_report_criteria brevalto_datastore brevalto_services)

add_library(brevalto_auto_invoicing STATIC
    ${CMAKE_CURRENT_LIST_DIR}/frm_Auto_Invoice.cpp
    ${CMAKE_CURRENT_LIST_DIR}/frm_Auto_Invoice.h
)
target_link_libraries(brevalto_auto_invoicing PUBLIC
    brevalto_auto_invoicing_tables brevalto_report_criteria brevalto_datastore brevalto_services
    brevalto_frame brevalto_frame_dialogs brevalto_ui)

if(BREVALTO_TESTS)
    # The runs hand-checked on the fixture school with the scripts as they
    # ship, the screen, and the criteria screen it opens.
    brevalto_add_gtest(auto_invoicing_test
        SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/auto_invoicing_test_support.cpp
                ${CMAKE_CURRENT_LIST_DIR}/tests/auto_invoicing_test_support.h
                ${CMAKE_CURRENT_LIST_DIR}/tests/default_scripts_test.cpp
                ${CMAKE_CURRENT_LIST_DIR}/tests/frm_Auto_Invoice_test.cpp
                ${CMAKE_CURRENT_LIST_DIR}/tests/single_price_runs_test.cpp
                ${CMAKE_CURRENT_LIST_DIR}/tests/stored_amounts_test.cpp
        LIBS brevalto_people_test_support brevalto_fault_vfs brevalto_auto_invoicing brevalto_report_params brevalto_datastore_testing
             brevalto_invoice_rules
             brevalto_frame_dialogs_testing brevalto_ui_testing Qt6::Test SQLite::SQLite3)
    if(TARGET auto_invoicing_test)
        target_compile_definitions(auto_invoicing_test PRIVATE
            BREVALTO_DEFAULT_SCRIPTS="${CMAKE_CURRENT_LIST_DIR}/scripts"
            BREVALTO_HELP_DIR="${PROJECT_SOURCE_DIR}/help")
    endif()
endif()

# A term's invoicing on the sample school, and an activity date the whole
# school is entered for, invoiced as the automated-invoicing screen invoices
# them, with the school's default scripts as they ship.
foreach(run term activity)
    brevalto_add_benchmark(invoicing_${run}_invoicing_bench
        SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench/${run}_invoicing_bench.cpp
        LIBS brevalto_auto_invoicing brevalto_datastore_testing brevalto_datastore
             brevalto_services brevalto_ui brevalto_ui_testing brevalto_db Qt6::Core
             SQLite::SQLite3)
    if(TARGET invoicing_${run}_invoicing_bench)
        add_dependencies(invoicing_${run}_invoicing_bench brevalto_sqlite)
        target_compile_definitions(invoicing_${run}_invoicing_bench PRIVATE
            BREVALTO_SAMPLE_SCRIPTS="${CMAKE_CURRENT_LIST_DIR}/scripts"
            BREVALTO_SQLITE_EXTENSION="$<TARGET_FILE:brevalto_sqlite>")
    endif()
endforeach()
