# What `cmake --install` and the packages hold. The runtime component (ARRAY_REPORT_PACKAGE), which
# is all that the packages hold: on Linux the program, its man page, a README for those who
# installed it and the licence in the usual places; in the Windows ZIP the .exe under bin/ and, at
# the top beside bin/, a README and the licence as text with CR LF line ends, for the people who
# unpack it. The development component (ARRAY_REPORT_INSTALL), which `cmake --install` adds: the
# three functions as a static library with their headers, a CMake package
# (find_package(array-report CONFIG) gives array-report::functions) and a pkg-config file. Both
# are on where array-report is the top-level project and off where another project takes it in,
# which may turn them on; CPack is set up for the top-level project alone.
include(CMakePackageConfigHelpers)
set(CMAKE_INSTALL_DEFAULT_COMPONENT_NAME runtime)

if(ARRAY_REPORT_INSTALL)
    install(TARGETS array_report_functions_widest EXPORT array-report-targets
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT development)
    install(FILES include/array-report/functions.h ${PROJECT_BINARY_DIR}/include/array-report/version.h
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/array-report COMPONENT development)
    set(package_dir ${CMAKE_INSTALL_LIBDIR}/cmake/array-report)
    install(EXPORT array-report-targets NAMESPACE array-report:: DESTINATION ${package_dir}
        FILE array-report-targets.cmake COMPONENT development)
    configure_package_config_file(cmake/array-report-config.cmake.in
        ${CMAKE_CURRENT_BINARY_DIR}/array-report-config.cmake INSTALL_DESTINATION ${package_dir})
    write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/array-report-config-version.cmake
        COMPATIBILITY SameMajorVersion)
    install(FILES ${CMAKE_CURRENT_BINARY_DIR}/array-report-config.cmake
                  ${CMAKE_CURRENT_BINARY_DIR}/array-report-config-version.cmake
        DESTINATION ${package_dir} COMPONENT development)
    # The .pc file finds the prefix from where it lies, so the installed tree can move.
    file(RELATIVE_PATH pc_to_prefix /${CMAKE_INSTALL_LIBDIR}/pkgconfig /)
    string(REGEX REPLACE "/$" "" pc_to_prefix "${pc_to_prefix}")
    configure_file(cmake/array-report.pc.in ${CMAKE_CURRENT_BINARY_DIR}/array-report.pc @ONLY)
    install(FILES ${CMAKE_CURRENT_BINARY_DIR}/array-report.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig
        COMPONENT development)
endif()

# The man page is made in every build, for its test; the README that installs is the package's
# (docs/README.package.md), not the developers' front page.
if(WIN32)
    configure_file(windows/README.txt ${CMAKE_CURRENT_BINARY_DIR}/README.txt @ONLY NEWLINE_STYLE CRLF)
    file(READ LICENSE licence)
    file(CONFIGURE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/LICENSE.txt CONTENT "${licence}" @ONLY NEWLINE_STYLE CRLF)
    set(runtime_documents ${CMAKE_CURRENT_BINARY_DIR}/README.txt ${CMAKE_CURRENT_BINARY_DIR}/LICENSE.txt)
else()
    configure_file(docs/array-report.1.in ${CMAKE_CURRENT_BINARY_DIR}/array-report.1 @ONLY)
    configure_file(docs/README.package.md ${CMAKE_CURRENT_BINARY_DIR}/README.md @ONLY)
endif()
if(ARRAY_REPORT_PACKAGE)
    install(TARGETS array-report RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
    if(WIN32)
        install(FILES ${runtime_documents} DESTINATION .)
    else()
        install(FILES ${CMAKE_CURRENT_BINARY_DIR}/array-report.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
        install(FILES ${CMAKE_CURRENT_BINARY_DIR}/README.md LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR})
    endif()
endif()
if(NOT PROJECT_IS_TOP_LEVEL OR NOT ARRAY_REPORT_PACKAGE)
    return()
endif()

if(WIN32)
    set(CPACK_GENERATOR ZIP)
else()
    set(CPACK_GENERATOR TGZ)
endif()
set(CPACK_PACKAGE_FILE_NAME "${PROJECT_NAME}-${PROJECT_VERSION}-${CMAKE_SYSTEM_NAME}-${CMAKE_SYSTEM_PROCESSOR}")
set(CPACK_STRIP_FILES TRUE)
# The packages are the program for its users: the runtime component alone.
set(CPACK_INSTALL_CMAKE_PROJECTS "${CMAKE_BINARY_DIR};${PROJECT_NAME};runtime;/")
# Packages that do not depend on who built them.
set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/normalize-package.cmake)
include(CPack)
