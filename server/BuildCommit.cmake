# Writes OUTPUT, a header naming the commit SOURCE_DIR is checked out at
# (empty outside a git checkout), anew only when it changes, so that a build
# of another commit names it and an unchanged one rebuilds nothing.
execute_process(COMMAND git -C "${SOURCE_DIR}" rev-parse --short=12 HEAD
                OUTPUT_VARIABLE commit OUTPUT_STRIP_TRAILING_WHITESPACE
                RESULT_VARIABLE failed ERROR_QUIET)
if(failed)
    set(commit "")
endif()
execute_process(COMMAND git -C "${SOURCE_DIR}" status --porcelain --untracked-files=no
                OUTPUT_VARIABLE changed OUTPUT_STRIP_TRAILING_WHITESPACE
                RESULT_VARIABLE failed ERROR_QUIET)
if(NOT failed AND NOT commit STREQUAL "" AND NOT changed STREQUAL "")
    string(APPEND commit "+changes")
endif()
set(text "#pragma once\n// Made by BuildCommit.cmake at build time.\n#define CATALOGUE_SERVER_COMMIT \"${commit}\"\n")
if(EXISTS "${OUTPUT}")
    file(READ "${OUTPUT}" before)
endif()
if(NOT before STREQUAL text)
    file(WRITE "${OUTPUT}" "${text}")
endif()
