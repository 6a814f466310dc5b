# Formats the man page PAGE with groff as man(1) would and fails on any
# warning (-ww turns all of them on). Without groff it says so and ctest
# counts the test as skipped.
# Usage: cmake -DPAGE=docs/NAME.1 -P man_page_check.cmake
find_program(GROFF groff)
if(NOT GROFF)
  message("groff not found: the man page is not checked (apt-get install groff-base)")
  return()
endif()
execute_process(COMMAND ${GROFF} -ww -man -Tutf8 ${PAGE}
                OUTPUT_QUIET ERROR_VARIABLE warnings RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR NOT warnings STREQUAL "")
  message(NOTICE "${warnings}")
  message(FATAL_ERROR "groff -ww -man -Tutf8 ${PAGE} warns (exit ${status})")
endif()
