# CPack post-build script: writes each package again from CPack's staging folder, so that it holds
# nothing of the user who built it. CMake 3.25's archives record the builder's UID and GID (and in
# the TGZ their names; in the ZIP an Info-ZIP "ux" field), so the same sources built by root and
# by a user gave different packages. Here:
#   TGZ: GNU tar, names sorted, owner and group 0/0, gzip without a name or time;
#   ZIP: Info-ZIP with -X (no UID/GID or extra time fields), names sorted, times in UTC.
# Both modes are u=rwX,go=rX, and with SOURCE_DATE_EPOCH set every entry has that time.
# Runs one command in the staging folder, in the C locale; any failure stops the packaging.
function(run)
    execute_process(COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C TZ=UTC0 ${ARGN}
        WORKING_DIRECTORY "${CPACK_TOPLEVEL_DIRECTORY}" RESULT_VARIABLE status ERROR_VARIABLE errors)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "normalize-package: ${ARGN} failed (${status}): ${errors}")
    endif()
endfunction()

foreach(package IN LISTS CPACK_PACKAGE_FILES)
    get_filename_component(top "${CPACK_TEMPORARY_DIRECTORY}" NAME)
    if(NOT IS_DIRECTORY "${CPACK_TOPLEVEL_DIRECTORY}/${top}")
        message(FATAL_ERROR "normalize-package: no staging folder ${CPACK_TOPLEVEL_DIRECTORY}/${top}")
    endif()
    if(package MATCHES "\\.tar\\.gz$")
        set(tools tar gzip)
    elseif(package MATCHES "\\.zip$")
        set(tools zip)
    else()
        message(FATAL_ERROR "normalize-package: no rule for ${package}")
    endif()
    foreach(tool chmod find sort touch ${tools})
        find_program(${tool}_program ${tool})
        if(NOT ${tool}_program)
            message(FATAL_ERROR "normalize-package: ${tool} not found (Debian: apt-get install ${tool})")
        endif()
    endforeach()

    run(${chmod_program} -R u=rwX,go=rX "${top}")
    if(DEFINED ENV{SOURCE_DATE_EPOCH})
        run(${find_program} "${top}" -exec ${touch_program} -h -d "@$ENV{SOURCE_DATE_EPOCH}" {} +)
    endif()
    file(REMOVE "${package}")
    if(package MATCHES "\\.tar\\.gz$")
        run(${tar_program} --format=gnu --sort=name --owner=0 --group=0 --numeric-owner
            -cf "${package}.tar" "${top}")
        run(${gzip_program} -9 -n "${package}.tar")
        file(RENAME "${package}.tar.gz" "${package}")
    else()
        # zip -@ takes the names in the order given; TZ=UTC0 fixes the DOS times it derives.
        run(${find_program} "${top}" -mindepth 1 OUTPUT_FILE "${CPACK_TOPLEVEL_DIRECTORY}/names")
        run(${sort_program} -o names names)
        run(${zip_program} -X -q -9 -@ "${package}" INPUT_FILE names)
        file(REMOVE "${CPACK_TOPLEVEL_DIRECTORY}/names")
    endif()
endforeach()
