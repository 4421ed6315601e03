# Installs the build into a fresh prefix, builds test/consumer against it the way its users
# would (WAY=cmake: find_package; WAY=pkg-config: make with pkg-config's flags), and runs it.
# cmake -DBUILD=... -DCONSUMER=... -DWORK=... -DCXX=... -DWAY=cmake|pkg-config [-DMAKE=... -DLIBDIR=...] -P
set(expected "-2147352573 0 0\n-2147418109 1 1\n")

function(run)
    execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "failed (${status}): ${ARGN}\n${output}")
    endif()
endfunction()

file(REMOVE_RECURSE ${WORK})
set(prefix ${WORK}/prefix)
run(${CMAKE_COMMAND} --install ${BUILD} --prefix ${prefix})
if(NOT EXISTS ${prefix}/include/array-report/functions.h)
    message(FATAL_ERROR "no include/array-report/functions.h in ${prefix}")
endif()

if(WAY STREQUAL "cmake")
    run(${CMAKE_COMMAND} -S ${CONSUMER} -B ${WORK}/build -DCMAKE_CXX_COMPILER=${CXX} -DCMAKE_PREFIX_PATH=${prefix})
    run(${CMAKE_COMMAND} --build ${WORK}/build)
    set(program ${WORK}/build/consumer)
elseif(WAY STREQUAL "pkg-config")
    set(ENV{PKG_CONFIG_PATH} ${prefix}/${LIBDIR}/pkgconfig)
    set(program ${WORK}/consumer)
    run(${MAKE} -C ${CONSUMER} CXX=${CXX} OUT=${program})
else()
    message(FATAL_ERROR "WAY must be cmake or pkg-config")
endif()

execute_process(COMMAND ${program} RESULT_VARIABLE status OUTPUT_VARIABLE output)
if(NOT status EQUAL 0 OR NOT output STREQUAL expected)
    message(FATAL_ERROR "${program}: status ${status}, output:\n${output}expected:\n${expected}")
endif()
message(STATUS "${WAY}: the consumer built against the installed library and printed the expected answers")
