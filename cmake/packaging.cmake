# Installing and packaging, included at the end of CMakeLists.txt once every
# program and the icons are defined.
# The programs live in a folder of their own with Readme.txt beside them,
# because Help > Readme reads it from the executable's folder; P/bin holds
# relative links to them (the executable's folder is the link's target).
set(KORVANE_PROGRAM_DIR lib/korvane)
set(KORVANE_LINK_DIR ${CMAKE_BINARY_DIR}/install-links)
file(MAKE_DIRECTORY ${KORVANE_LINK_DIR})
set(KORVANE_INSTALLED_PROGRAMS)
if(TARGET korvane-cli)
  list(APPEND KORVANE_INSTALLED_PROGRAMS korvane-cli)
endif()
if(NOT KORVANE_CORE_ONLY)
  list(APPEND KORVANE_INSTALLED_PROGRAMS korvane)
endif()
foreach(program ${KORVANE_INSTALLED_PROGRAMS})
  install(TARGETS ${program} RUNTIME DESTINATION ${KORVANE_PROGRAM_DIR})
  file(CREATE_LINK ../${KORVANE_PROGRAM_DIR}/${program} ${KORVANE_LINK_DIR}/${program} SYMBOLIC)
  install(FILES ${KORVANE_LINK_DIR}/${program} DESTINATION bin)
endforeach()

if(NOT KORVANE_CORE_ONLY)
  install(FILES Readme.txt DESTINATION ${KORVANE_PROGRAM_DIR})
  install(FILES data/korvane.desktop DESTINATION share/applications)
  install(FILES data/korvane-mime.xml DESTINATION share/mime/packages RENAME korvane.xml)
  install(FILES data/korvane.svg DESTINATION share/icons/hicolor/scalable/apps)
  foreach(size ${KORVANE_ICON_SIZES})
    install(FILES ${CMAKE_BINARY_DIR}/icons/${size}x${size}/korvane.png
            DESTINATION share/icons/hicolor/${size}x${size}/apps)
  endforeach()

  if(TARGET korvane_ui_tests)
    # The icon test compares the picture in the resources with the shipped file.
    target_compile_definitions(korvane_ui_tests PRIVATE KORVANE_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  endif()
  if(KORVANE_BUILD_TESTS)
    add_test(NAME install_layout
             COMMAND bash ${CMAKE_SOURCE_DIR}/tests/install/install_test.sh ${CMAKE_BINARY_DIR})
    # Exit code 77: the files are right but a validator is not installed.
    set_tests_properties(install_layout PROPERTIES SKIP_RETURN_CODE 77)
  endif()
endif()

set(KORVANE_PACKAGE_MAINTAINER "Korvane developers" CACHE STRING "Maintainer field of the Debian package")
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME korvane)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "level editor for the Virtual Boy game Ombrelane")
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
  "Korvane builds patches (.orl) of level layouts, passwords, starting positions,"
  "level times, music, monster lists and IPS bodies, and writes them into a"
  "1 MiB Ombrelane ROM image. korvane-cli does the same from scripts.")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${KORVANE_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
# dpkg-shlibdeps turns the linked libraries into the distribution's runtime
# packages (libqt6widgets6, libqt6svg6, …); Debian's libqt6gui6 carries the
# X11 platform plugin itself.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
include(CPack)
