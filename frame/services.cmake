# Shared services of the frame: globals, error handling and the log,
# settings, locale formats, help, the recycle bin and screen switching, and
# the pieces the frame's screens share.
brevalto_frame_library(brevalto_frame_services
    MODULES Globals Global_Error_Handling Global_Libraries Globals_Main screenparts
    LIBS brevalto_ui brevalto_db
    TESTS tests_services)
