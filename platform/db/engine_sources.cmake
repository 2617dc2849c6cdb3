# The engine's runtime: values, workspaces, databases, stored queries,
# data definition, recordsets and whole-file operations.
target_sources(brevalto_db PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/value.cpp
    ${CMAKE_CURRENT_LIST_DIR}/rounding.h
    ${CMAKE_CURRENT_LIST_DIR}/typednumbers.h
    ${CMAKE_CURRENT_LIST_DIR}/typednumbers.cpp
    ${CMAKE_CURRENT_LIST_DIR}/money.h
    ${CMAKE_CURRENT_LIST_DIR}/money.cpp
    ${CMAKE_CURRENT_LIST_DIR}/engine_errors.cpp
    ${CMAKE_CURRENT_LIST_DIR}/engine_sqlite.h
    ${CMAKE_CURRENT_LIST_DIR}/engine_sqlite.cpp
    ${CMAKE_CURRENT_LIST_DIR}/engine_database.cpp
    ${CMAKE_CURRENT_LIST_DIR}/engine_ddl.cpp
    ${CMAKE_CURRENT_LIST_DIR}/engine_triggers.cpp
    ${CMAKE_CURRENT_LIST_DIR}/engine_recordset_internal.h
    ${CMAKE_CURRENT_LIST_DIR}/engine_recordset_open.cpp
    ${CMAKE_CURRENT_LIST_DIR}/engine_recordset_reading.cpp
    ${CMAKE_CURRENT_LIST_DIR}/engine_recordset.cpp
    ${CMAKE_CURRENT_LIST_DIR}/engine_rowstore.h
    ${CMAKE_CURRENT_LIST_DIR}/engine_rowstore.cpp
    ${CMAKE_CURRENT_LIST_DIR}/engine_reader.cpp
    ${CMAKE_CURRENT_LIST_DIR}/engine_files.cpp
    ${CMAKE_CURRENT_LIST_DIR}/engine_files_beside.cpp
    ${CMAKE_CURRENT_LIST_DIR}/engine_workspace.cpp
    ${CMAKE_CURRENT_LIST_DIR}/interrupt.h
)
