# Fails when the program carries anything of the test side: the message-box
# responder, a setter by which a test places folders, display, locale or
# lock file, or sizes the report's rows are kept in, a read only a test
# makes, or a testing namespace. Tests reach
# into the program through the stand-in alone (platform/ui/Stand_In.h),
# whose test side is linked into tests, never into the program.
# cmake -DNM=<nm> -DPROGRAM=<program> -P this file.
set(test_side "[Rr]esponder|queueAnswer|queueDialog|driveDialog|boxTexts|setProgramFolder"
              "|setUserFolders|setHelpFolder|setSettingsFile|setDisplaySize|setFormatLocale"
              "|setLocaleItems|Set_Shipped_Scripts_Folder|setInstanceLockFile|shownHelpPage"
              "|readShownSizes|setWriteDevice|setWriteRoom|SavedData::sizes|setRowSizes"
              "|testing::")
string(JOIN "" test_side ${test_side})
# grep reads the symbols: a CMake expression over the whole list of a program
# built with the sanitizers takes minutes.
execute_process(COMMAND "${NM}" -C "${PROGRAM}"
                COMMAND grep -E "${test_side}"
                OUTPUT_VARIABLE found RESULTS_VARIABLE statuses)
list(GET statuses 0 nm_status)
list(GET statuses 1 grep_status)
if(NOT nm_status EQUAL 0)
    message(FATAL_ERROR "${NM} could not read ${PROGRAM}")
endif()
if(grep_status EQUAL 0)
    message(FATAL_ERROR "${PROGRAM} carries the test side:\n${found}")
elseif(NOT grep_status EQUAL 1)
    message(FATAL_ERROR "grep could not read the symbols of ${PROGRAM}")
endif()
