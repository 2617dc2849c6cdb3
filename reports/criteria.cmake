# The report criteria: the five selection lists (reportcriteria, no screen in
# it: what automated invoicing and the reports screen read, and what the
# criteria screen writes), and the criteria screen itself (frm_Report_Params)
# in a library of its own.
add_library(brevalto_report_criteria STATIC
    ${CMAKE_CURRENT_LIST_DIR}/reportcriteria.cpp
    ${CMAKE_CURRENT_LIST_DIR}/reportcriteria.h
)
target_link_libraries(brevalto_report_criteria PUBLIC brevalto_services)

add_library(brevalto_report_params STATIC
    ${CMAKE_CURRENT_LIST_DIR}/frm_Report_Params.cpp
    ${CMAKE_CURRENT_LIST_DIR}/frm_Report_Params.h
)
target_link_libraries(brevalto_report_params PUBLIC
    brevalto_report_criteria brevalto_screenkit brevalto_data brevalto_datastore
    brevalto_services brevalto_frame brevalto_ui)

if(BREVALTO_TESTS)
    brevalto_add_gtest(report_criteria_test
        SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/reportcriteria_test.cpp
                ${CMAKE_CURRENT_LIST_DIR}/tests/frm_Report_Params_test.cpp
        LIBS brevalto_people_test_support brevalto_report_params brevalto_datastore_testing
             brevalto_ui_testing Qt6::Test)
    if(TARGET report_criteria_test)
        target_compile_definitions(report_criteria_test PRIVATE
            BREVALTO_HELP_DIR="${PROJECT_SOURCE_DIR}/help")
    endif()
endif()
