# What `cmake --install` and the packages hold. On Linux: the program, its man page, the README
# and the licence in the usual places. In the Windows ZIP: the .exe under bin/ and, beside it, a
# README and the licence as text with CR LF line ends, for the people who unpack it there.
include(GNUInstallDirs)
install(TARGETS array-report RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(WIN32)
    configure_file(windows/README.txt ${CMAKE_CURRENT_BINARY_DIR}/README.txt @ONLY NEWLINE_STYLE CRLF)
    file(READ LICENSE licence)
    file(CONFIGURE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/LICENSE.txt CONTENT "${licence}" @ONLY NEWLINE_STYLE CRLF)
    install(FILES ${CMAKE_CURRENT_BINARY_DIR}/README.txt ${CMAKE_CURRENT_BINARY_DIR}/LICENSE.txt DESTINATION .)
else()
    configure_file(docs/array-report.1.in ${CMAKE_CURRENT_BINARY_DIR}/array-report.1 @ONLY)
    install(FILES ${CMAKE_CURRENT_BINARY_DIR}/array-report.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
    install(FILES README.md LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR})
endif()

if(WIN32)
    set(CPACK_GENERATOR ZIP)
else()
    set(CPACK_GENERATOR TGZ)
endif()
set(CPACK_PACKAGE_FILE_NAME "${PROJECT_NAME}-${PROJECT_VERSION}-${CMAKE_SYSTEM_NAME}-${CMAKE_SYSTEM_PROCESSOR}")
set(CPACK_STRIP_FILES TRUE)
# Packages that do not depend on who built them.
set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/normalize-package.cmake)
include(CPack)
