# Builds test/consumer, a program of somebody else's, against the library the way its users would,
# runs it and checks its answers and the version it reports, in C++11. WAY=cmake and
# WAY=pkg-config install the build into a fresh prefix first and build against that (find_package;
# make with pkg-config's flags). WAY=fetchcontent and WAY=subdirectory build test/consumer-parent,
# which takes these sources in (FetchContent from the local folder; add_subdirectory), and check
# that they gave it the library alone: no build type, no test, no CPack configuration, no program
# of ours built by default or installed, no target of our tests; and that our sources, compiled
# with the parent's strict warnings as errors, in the build type it asks for (BUILD_TYPE, or none),
# gave it not one warning.
# cmake -DBUILD=... -DCONSUMER=... -DWORK=... -DCXX=... -DVERSION=... -DWAY=cmake|pkg-config
#       [-DMAKE=... -DLIBDIR=...] -P
# cmake -DSOURCE=... -DPARENT=... -DWORK=... -DCXX=... -DVERSION=... -DWAY=fetchcontent|subdirectory
#       [-DBUILD_TYPE=...] -P
set(expected "-2147352573 0 0\n-2147418109 1 1\n${VERSION} 201103\n")

function(run)
    execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "failed (${status}): ${ARGN}\n${output}")
    endif()
    set(output "${output}" PARENT_SCOPE)
endfunction()

file(REMOVE_RECURSE ${WORK})
set(prefix ${WORK}/prefix)
# A parent that sets no build type has none, whatever the environment says.
unset(ENV{CMAKE_BUILD_TYPE})

if(WAY STREQUAL "cmake" OR WAY STREQUAL "pkg-config")
    run(${CMAKE_COMMAND} --install ${BUILD} --prefix ${prefix})
    foreach(header IN ITEMS functions.h version.h)
        if(NOT EXISTS ${prefix}/include/array-report/${header})
            message(FATAL_ERROR "no include/array-report/${header} in ${prefix}")
        endif()
    endforeach()
endif()

if(WAY STREQUAL "cmake")
    run(${CMAKE_COMMAND} -S ${CONSUMER} -B ${WORK}/build -DCMAKE_CXX_COMPILER=${CXX} -DCMAKE_PREFIX_PATH=${prefix})
    run(${CMAKE_COMMAND} --build ${WORK}/build)
    set(program ${WORK}/build/consumer)
elseif(WAY STREQUAL "pkg-config")
    set(ENV{PKG_CONFIG_PATH} ${prefix}/${LIBDIR}/pkgconfig)
    set(program ${WORK}/consumer)
    run(${MAKE} -C ${CONSUMER} CXX=${CXX} OUT=${program})
elseif(WAY STREQUAL "fetchcontent" OR WAY STREQUAL "subdirectory")
    set(build ${WORK}/build)
    # The parent's own warnings, as errors, which our sources get too in its build.
    run(${CMAKE_COMMAND} -S ${PARENT} -B ${build} -DCMAKE_CXX_COMPILER=${CXX} -DARRAY_REPORT_SOURCE_DIR=${SOURCE}
        -DARRAY_REPORT_WAY=${WAY} "-DCMAKE_BUILD_TYPE=${BUILD_TYPE}" -DCMAKE_COMPILE_WARNING_AS_ERROR=ON
        "-DCMAKE_CXX_FLAGS=-Wall -Wextra -Wpedantic -Wconversion -Wsign-conversion -Wshadow")
    run(${CMAKE_COMMAND} --build ${build})
    if(output MATCHES "[Ww]arning")
        message(FATAL_ERROR "${WAY}: the parent's build warned:\n${output}")
    endif()
    set(program ${build}/consumer)

    file(STRINGS ${build}/CMakeCache.txt build_type REGEX "^CMAKE_BUILD_TYPE:")
    if(NOT build_type MATCHES "^CMAKE_BUILD_TYPE:[A-Z]+=${BUILD_TYPE}$")
        message(FATAL_ERROR "${WAY}: the parent's build type is not its own '${BUILD_TYPE}': ${build_type}")
    endif()
    # The targets that the parent sees: its own, the library and the program that it may ask for;
    # no test program (NAME_test...), fuzz target, benchmark helper or other object of ours.
    run(${CMAKE_COMMAND} --build ${build} --target help)
    string(REGEX MATCHALL "(array_report_[a-z0-9_]+|[a-z0-9]+_test[a-z0-9_]*|fuzz_[a-z0-9_]+|three_writes|cout_floor)" ours "${output}")
    list(REMOVE_DUPLICATES ours)
    list(REMOVE_ITEM ours array_report_functions_widest)
    if(ours)
        message(FATAL_ERROR "${WAY}: the parent's build holds targets of our tests: ${ours}")
    endif()
    file(GLOB_RECURSE cpack_files ${build}/CPack*Config.cmake)
    if(cpack_files)
        message(FATAL_ERROR "${WAY}: a CPack configuration in the parent's build: ${cpack_files}")
    endif()
    file(GLOB_RECURSE programs ${build}/array-report ${build}/array-report.exe)
    if(programs)
        message(FATAL_ERROR "${WAY}: the parent's default build built our program: ${programs}")
    endif()
    # The parent's one test, and none of ours.
    run(${CMAKE_CTEST_COMMAND} --test-dir ${build} --show-only=json-v1)
    string(JSON tests LENGTH "${output}" tests)
    if(NOT tests EQUAL 1)
        message(FATAL_ERROR "${WAY}: the parent has ${tests} tests where it has one of its own:\n${output}")
    endif()
    # The parent's install holds its own program and nothing of ours.
    run(${CMAKE_COMMAND} --install ${build} --prefix ${prefix})
    file(GLOB_RECURSE installed LIST_DIRECTORIES false RELATIVE ${prefix} ${prefix}/*)
    if(NOT installed STREQUAL "bin/consumer")
        message(FATAL_ERROR "${WAY}: the parent's install holds more than bin/consumer: ${installed}")
    endif()
else()
    message(FATAL_ERROR "WAY must be cmake, pkg-config, fetchcontent or subdirectory")
endif()

execute_process(COMMAND ${program} RESULT_VARIABLE status OUTPUT_VARIABLE output)
if(NOT status EQUAL 0 OR NOT output STREQUAL expected)
    message(FATAL_ERROR "${program}: status ${status}, output:\n${output}expected:\n${expected}")
endif()
message(STATUS "${WAY}: the consumer built against the library, in C++11, and printed the expected answers and version")
