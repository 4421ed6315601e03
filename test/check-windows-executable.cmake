# Fails unless PROGRAM is a 32-bit Windows console program that imports only system DLLs, declares
# Windows Vista (6.0) as the oldest it runs on, and carries its version information and its
# manifest. Run with -DOBJDUMP=... -DWINDRES=... (the target's binutils), -DPROGRAM=<.exe> and
# -DVERSION=<the project's version>.
execute_process(COMMAND ${OBJDUMP} -p ${PROGRAM} OUTPUT_VARIABLE headers RESULT_VARIABLE failed)
if(failed)
    message(FATAL_ERROR "${OBJDUMP} -p ${PROGRAM} failed")
endif()

function(expect text pattern what)
    if(NOT text MATCHES "${pattern}")
        message(FATAL_ERROR "${PROGRAM}: ${what}")
    endif()
endfunction()

expect("${headers}" "file format pei-i386" "not a 32-bit Windows executable")
expect("${headers}" "Subsystem[ \t]+0*3[ \t]+\\(Windows CUI\\)" "not a console program")
foreach(field MajorOSystemVersion MajorSubsystemVersion)
    expect("${headers}" "${field}[ \t]+6[\r\n]" "${field} is not 6 (Windows Vista)")
endforeach()
foreach(field MinorOSystemVersion MinorSubsystemVersion)
    expect("${headers}" "${field}[ \t]+0[\r\n]" "${field} is not 0 (Windows Vista)")
endforeach()

string(REGEX MATCHALL "DLL Name: [^\r\n]+" imports "${headers}")
list(TRANSFORM imports REPLACE "DLL Name: " "")
if(NOT imports)
    message(FATAL_ERROR "no imports found in ${PROGRAM}")
endif()
foreach(dll IN LISTS imports)
    string(TOLOWER "${dll}" name)
    if(NOT name MATCHES "^(kernel32|msvcrt)\\.dll$")
        message(FATAL_ERROR "${PROGRAM} imports ${dll}, which Windows does not provide")
    endif()
endforeach()

# The resources as windres writes them back as a script: the version block's strings and the
# manifest's text.
execute_process(COMMAND ${WINDRES} -J coff -O rc -i ${PROGRAM} OUTPUT_VARIABLE resources RESULT_VARIABLE failed)
if(failed)
    message(FATAL_ERROR "${WINDRES} could not read the resources of ${PROGRAM}")
endif()
string(REPLACE "." "\\." version "${VERSION}")
foreach(entry
        "\"FileDescription\", \"[^\"]+\""
        "\"FileVersion\", \"${version}\""
        "\"ProductName\", \"array-report\""
        "\"ProductVersion\", \"${version}\""
        "\"LegalCopyright\", \"Copyright [^\"]+\""
        "\"OriginalFilename\", \"array-report\\.exe\"")
    expect("${resources}" "${entry}" "no version entry matching ${entry}")
endforeach()
string(REGEX REPLACE "[\" \t\r\n]|\\\\n|\\\\r" "" squeezed "${resources}")
expect("${squeezed}" "requestedExecutionLevellevel=asInvoker" "no manifest asking to run as the invoker")
expect("${squeezed}" "supportedOSId={e2011457-1546-43c5-a5fe-008deee3d3f0}" "the manifest does not name Windows Vista")
expect("${squeezed}" "supportedOSId={8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}" "the manifest does not name Windows 10")
message(STATUS "${PROGRAM}: imports ${imports}; version ${VERSION}; runs on Windows 6.0 and later; manifest asInvoker")
