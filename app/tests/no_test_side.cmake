# Fails when the program carries anything of the test side: the message-box
# responder, a setter by which a test places folders, display, locale or
# lock file, a read only a test makes, or a testing namespace. Tests reach
# into the program through the stand-in alone (platform/ui/Stand_In.h),
# whose test side is linked into tests, never into the program.
# cmake -DNM=<nm> -DPROGRAM=<program> -P this file.
execute_process(COMMAND "${NM}" -C "${PROGRAM}" OUTPUT_VARIABLE symbols RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "${NM} could not read ${PROGRAM}")
endif()
set(test_side "[Rr]esponder|queueAnswer|queueDialog|driveDialog|boxTexts|setProgramFolder"
              "|setUserFolders|setHelpFolder|setSettingsFile|setDisplaySize|setFormatLocale"
              "|setLocaleItems|Set_Shipped_Scripts_Folder|setInstanceLockFile|shownHelpPage"
              "|readShownSizes|setWriteDevice|testing::")
string(JOIN "" test_side ${test_side})
string(REGEX MATCHALL "[^\n]*(${test_side})[^\n]*" found "${symbols}")
if(found)
    list(JOIN found "\n  " lines)
    message(FATAL_ERROR "${PROGRAM} carries the test side:\n  ${lines}")
endif()
