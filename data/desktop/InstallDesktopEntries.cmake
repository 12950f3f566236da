# Part of the install script: runs the desktop entry writer for the program at its installed
# path. NUVLO_ENTRY_* are set by the install(CODE) just before.
set(share "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/${NUVLO_ENTRY_DATADIR}")
list(GET NUVLO_ENTRY_ARGUMENTS 0 applicationID)
set(applications "${share}/applications")
set(template "${share}/${applicationID}")
message(STATUS "Writing the desktop entries: ${applications}, ${template}/autostart")
execute_process(COMMAND "${NUVLO_ENTRY_WRITER}" ${NUVLO_ENTRY_ARGUMENTS}
                        "${CMAKE_INSTALL_PREFIX}/${NUVLO_ENTRY_BINDIR}/nuvlo-capture" "${applications}" "${template}"
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "The desktop entries could not be written (${status}).")
endif()
list(APPEND CMAKE_INSTALL_MANIFEST_FILES
     "${applications}/${applicationID}.desktop" "${applications}/${applicationID}.upload.desktop"
     "${template}/autostart/${applicationID}.desktop")
