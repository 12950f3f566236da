# Installation: the program, its desktop entries, its icon and its launch-at-login template in
# their XDG places under the prefix, and a Debian package of all of it (cpack -G DEB).
include(GNUInstallDirs)

# The scheme of the browser sign-in's callback URL: the application entry makes the program its
# handler ("x-scheme-handler/<scheme in lowercase>").
set(NUVLO_CALLBACK_SCHEME "NuvloCapture" CACHE STRING "URL scheme of the browser sign-in callback")
set(NUVLO_PACKAGE_MAINTAINER "Nuvlo Capture developers <capture@nuvlo.app>" CACHE STRING "Maintainer of the Debian package")
set(NUVLO_PACKAGE_HOMEPAGE "${NUVLO_DOWNLOAD_PAGE_URL}" CACHE STRING "Homepage of the Debian package")
set(NUVLO_ICON_SIZES 16 22 24 32 48 64 128 256)  # PNG sizes of the icon in the hicolor theme (panels use 22 and 24)

if(NUVLO_BUILD_APP)
  # The icon: the SVG for the scalable folder of the hicolor theme and, rendered from it at build
  # time, a PNG for each fixed size.
  find_package(Qt6 REQUIRED COMPONENTS Svg)
  set(NUVLO_ICON_SVG ${PROJECT_SOURCE_DIR}/data/icons/nuvlo-capture.svg)
  set(nuvlo_icon_folder ${PROJECT_BINARY_DIR}/icons)
  add_executable(nuvlo-render-icon data/icons/IconRenderer.cpp)
  target_link_libraries(nuvlo-render-icon PRIVATE Qt6::Gui Qt6::Svg)
  set(nuvlo_icon_pngs)
  foreach(size IN LISTS NUVLO_ICON_SIZES)
    list(APPEND nuvlo_icon_pngs ${nuvlo_icon_folder}/${size}x${size}/apps/${NUVLO_APPLICATION_ID}.png)
  endforeach()
  add_custom_command(OUTPUT ${nuvlo_icon_pngs}
    COMMAND nuvlo-render-icon ${NUVLO_ICON_SVG} ${nuvlo_icon_folder} ${NUVLO_APPLICATION_ID} ${NUVLO_ICON_SIZES}
    DEPENDS nuvlo-render-icon ${NUVLO_ICON_SVG}
    COMMENT "Rendering the application icon"
    VERBATIM)
  add_custom_target(nuvlo-icons ALL DEPENDS ${nuvlo_icon_pngs})

  if(TARGET nuvlo-capture)
    install(TARGETS nuvlo-capture RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
    install(FILES ${NUVLO_ICON_SVG} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
            RENAME ${NUVLO_APPLICATION_ID}.svg)
    foreach(size IN LISTS NUVLO_ICON_SIZES)
      install(FILES ${nuvlo_icon_folder}/${size}x${size}/apps/${NUVLO_APPLICATION_ID}.png
              DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
    endforeach()

    # The desktop entries are written at install time, when the program's final path (the prefix
    # that cmake --install or cpack uses) is known, by the code that writes the user's entries.
    add_executable(nuvlo-write-desktop-entries data/desktop/DesktopEntryWriter.cpp)
    target_link_libraries(nuvlo-write-desktop-entries PRIVATE Nuvlo_Capture Platform Qt6::Gui)
    install(CODE "
      set(NUVLO_ENTRY_WRITER \"$<TARGET_FILE:nuvlo-write-desktop-entries>\")
      set(NUVLO_ENTRY_ARGUMENTS \"${NUVLO_APPLICATION_ID}\" \"${NUVLO_PRODUCT_NAME}\" \"${NUVLO_CALLBACK_SCHEME}\")
      set(NUVLO_ENTRY_BINDIR \"${CMAKE_INSTALL_BINDIR}\")
      set(NUVLO_ENTRY_DATADIR \"${CMAKE_INSTALL_DATADIR}\")")
    install(SCRIPT ${PROJECT_SOURCE_DIR}/data/desktop/InstallDesktopEntries.cmake)

    # The AppStream description software centres read, naming the application entry's ID.
    string(TIMESTAMP NUVLO_METAINFO_DATE "%Y-%m-%d" UTC)
    configure_file(data/desktop/metainfo.xml.in ${PROJECT_BINARY_DIR}/${NUVLO_APPLICATION_ID}.metainfo.xml @ONLY)
    install(FILES ${PROJECT_BINARY_DIR}/${NUVLO_APPLICATION_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

    # What Debian asks of every package: the copyright file and a changelog compressed without a
    # timestamp. The changelog's date follows SOURCE_DATE_EPOCH when it is set.
    set(nuvlo_doc_folder ${PROJECT_BINARY_DIR}/package-doc)
    string(TIMESTAMP NUVLO_PACKAGE_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
    configure_file(data/package/copyright ${nuvlo_doc_folder}/copyright @ONLY)
    configure_file(data/package/changelog.in ${nuvlo_doc_folder}/changelog @ONLY)
    add_custom_command(OUTPUT ${nuvlo_doc_folder}/changelog.gz
      COMMAND gzip -9nf -k ${nuvlo_doc_folder}/changelog
      DEPENDS ${nuvlo_doc_folder}/changelog
      VERBATIM)
    add_custom_target(nuvlo-package-doc ALL DEPENDS ${nuvlo_doc_folder}/changelog.gz)
    install(FILES ${nuvlo_doc_folder}/copyright ${nuvlo_doc_folder}/changelog.gz
            DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/nuvlo-capture)
  endif()
endif()

if(NUVLO_BUILD_TESTS)
  # Installs, packages, checks the package with lintian and starts the packaged program; fails
  # when this build has no program to install.
  if(TARGET nuvlo-capture)
    set(nuvlo_program_built yes)
  else()
    set(nuvlo_program_built no)
  endif()
  string(REPLACE ";" " " nuvlo_icon_sizes "${NUVLO_ICON_SIZES}")
  # Loads the kit's late view modules from a folder as the installed program does from its own.
  add_executable(nuvlo-late-view-check tests/Install/LateViewCheck.cpp)
  target_link_libraries(nuvlo-late-view-check PRIVATE OrvaneUI Qt6::Widgets)
  add_test(NAME Install.package
           COMMAND bash ${PROJECT_SOURCE_DIR}/tests/Install/install-test.sh ${PROJECT_BINARY_DIR}
                   ${nuvlo_program_built} ${NUVLO_APPLICATION_ID} ${NUVLO_CALLBACK_SCHEME} ${PROJECT_VERSION}
                   "${nuvlo_icon_sizes}" $<TARGET_FILE:nuvlo-late-view-check>)
  set_tests_properties(Install.package PROPERTIES LABELS install TIMEOUT 900)
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME nuvlo-capture)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Nuvlo")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "screen capture that posts to an AI agent of a team workspace")
set(CPACK_PACKAGE_DESCRIPTION "A tray client that captures a region of the screen, recognises the text in it,
uploads the capture as a PNG and sends it to an AI agent conversation of a team
workspace, then reports the link of the post it became.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${NUVLO_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${NUVLO_PACKAGE_HOMEPAGE}")
# The dependencies are the packages of the shared libraries the program and the kit's late view
# modules link (dpkg-shlibdeps), and four that no library names: the English language data the
# text recognition loads (libtesseract itself brings none); xdg-utils, whose xdg-mime registers
# the user's scheme handler and whose xdg-open shows the sign-in page; the GStreamer base
# elements Qt Multimedia makes its player of (the tips' videos); and the colour emoji font the
# emoji picker draws its grid with (without it the grid shows outlines or empty boxes).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "tesseract-ocr-eng, xdg-utils, gstreamer1.0-plugins-base, fonts-noto-color-emoji")
# The text recognition detects the scripts of each capture and reads them with the languages
# installed; the default set's data is recommended, so a plain install reads Chinese, French,
# Italian, German, Spanish and Portuguese as well as English, and the script detection has its
# data. Other languages stay the user's choice (the program names the package it lacks).
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS
    "tesseract-ocr-osd, tesseract-ocr-chi-sim, tesseract-ocr-chi-tra, tesseract-ocr-fra, tesseract-ocr-ita, tesseract-ocr-deu, tesseract-ocr-spa, tesseract-ocr-por")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
