# The Windows program's version information (Explorer's Details tab) and its application
# manifest, both made from project(), and the oldest Windows it declares: Vista (6.0), the first
# with GetTickCount64, which the C++ runtime's threads support imports.
enable_language(RC)
set(ARRAY_REPORT_COPYRIGHT "Copyright (c) 2026 the array-report authors. MIT License.")
set(ARRAY_REPORT_MANIFEST ${CMAKE_CURRENT_BINARY_DIR}/array-report.exe.manifest)
configure_file(windows/array-report.exe.manifest.in ${ARRAY_REPORT_MANIFEST} @ONLY)
configure_file(windows/array-report.rc.in ${CMAKE_CURRENT_BINARY_DIR}/array-report.rc @ONLY)
target_sources(array-report PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/array-report.rc)
set_property(SOURCE ${CMAKE_CURRENT_BINARY_DIR}/array-report.rc APPEND PROPERTY OBJECT_DEPENDS ${ARRAY_REPORT_MANIFEST})
target_link_options(array-report PRIVATE
    -Wl,--major-subsystem-version,6,--minor-subsystem-version,0
    -Wl,--major-os-version,6,--minor-os-version,0)
