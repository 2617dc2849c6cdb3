# The shared dialogs of the frame: the text-box grid, the file chooser and
# the error-log viewer.
brevalto_frame_library(brevalto_frame_dialogs
    MODULES General_TextBoxGrid frm_Select_File frm_auditlog screenparts
    LIBS brevalto_services brevalto_ui
    TESTS tests_dialogs)
