# The man page as man shows it on a terminal of 80 columns, without bold or underlining: the text
# that docs/array-report.1.txt holds for readers of the repository. GROFF, PAGE (the configured
# page) and TEXT (the rendered file) are given; with WRITE=ON this writes TEXT, else it fails
# where TEXT differs from the page (tools/render-man-page writes it again).
execute_process(COMMAND ${GROFF} -man -Tascii -P-cbou ${PAGE} OUTPUT_VARIABLE rendered ERROR_VARIABLE errors
                RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR NOT errors STREQUAL "")
    message(FATAL_ERROR "groff failed (${status}):\n${errors}")
endif()
if(WRITE)
    file(WRITE ${TEXT} "${rendered}")
    return()
endif()
file(READ ${TEXT} committed)
if(NOT committed STREQUAL rendered)
    message(FATAL_ERROR "${TEXT} is not the man page as it renders now: tools/render-man-page writes it again")
endif()
