# Installing and packaging, included at the end of CMakeLists.txt once every
# program and the icons are defined.
# The programs live in a folder of their own with Readme.txt beside them,
# because Help > Readme reads it from the executable's folder; P/bin holds
# relative links to them (the executable's folder is the link's target).
set(KORVANE_PROGRAM_DIR lib/korvane)
set(KORVANE_LINK_DIR ${CMAKE_BINARY_DIR}/install-links)
file(MAKE_DIRECTORY ${KORVANE_LINK_DIR})
set(KORVANE_INSTALLED_PROGRAMS korvane-cli)
if(KORVANE_WINDOWS)
  list(APPEND KORVANE_INSTALLED_PROGRAMS korvane)
endif()
foreach(program ${KORVANE_INSTALLED_PROGRAMS})
  install(TARGETS ${program} RUNTIME DESTINATION ${KORVANE_PROGRAM_DIR})
  file(CREATE_LINK ../${KORVANE_PROGRAM_DIR}/${program} ${KORVANE_LINK_DIR}/${program} SYMBOLIC)
  install(FILES ${KORVANE_LINK_DIR}/${program} DESTINATION bin)
endforeach()

if(KORVANE_WINDOWS)
  install(FILES ${CMAKE_BINARY_DIR}/bin/Readme.txt DESTINATION ${KORVANE_PROGRAM_DIR})
  install(FILES data/korvane.desktop DESTINATION share/applications)
  install(FILES data/korvane-mime.xml DESTINATION share/mime/packages RENAME korvane.xml)
  install(FILES data/korvane.svg DESTINATION share/icons/hicolor/scalable/apps)
  # Software centres find the program through its AppStream entry.
  install(FILES data/org.example.korvane.metainfo.xml DESTINATION share/metainfo)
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

# --- the package's documents ---------------------------------------------
# The package is version VERSION-RELEASE of upstream VERSION, so its changelog
# is changelog.Debian; its first entry must be this version, or the package
# would describe another one. The AppStream entry must name it among its
# releases for the same reason.
set(KORVANE_PACKAGE_RELEASE 1)
set(KORVANE_DOC_DIR share/doc/korvane)
set(KORVANE_PACKAGE_VERSION ${PROJECT_VERSION}-${KORVANE_PACKAGE_RELEASE})
set(KORVANE_CHANGELOG ${CMAKE_SOURCE_DIR}/data/package/changelog.Debian)
set(KORVANE_METAINFO ${CMAKE_SOURCE_DIR}/data/org.example.korvane.metainfo.xml)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${KORVANE_CHANGELOG} ${KORVANE_METAINFO})
file(STRINGS ${KORVANE_CHANGELOG} changelog_top LIMIT_COUNT 1)
if(NOT changelog_top MATCHES "^korvane \\(${KORVANE_PACKAGE_VERSION}\\) ")
  message(FATAL_ERROR "data/package/changelog.Debian starts with \"${changelog_top}\"; "
    "add an entry for korvane ${KORVANE_PACKAGE_VERSION} at its top.")
endif()
file(READ ${KORVANE_METAINFO} metainfo)
if(NOT metainfo MATCHES "<release version=\"${PROJECT_VERSION}\"")
  message(FATAL_ERROR "data/org.example.korvane.metainfo.xml has no <release> for version ${PROJECT_VERSION}.")
endif()

# Debian wants its documents compressed without a name or time stamp (-n),
# so that the same sources give the same package.
set(KORVANE_DOC_BUILD_DIR ${CMAKE_BINARY_DIR}/doc)
file(MAKE_DIRECTORY ${KORVANE_DOC_BUILD_DIR})
execute_process(COMMAND gzip -9n -c ${KORVANE_CHANGELOG}
  OUTPUT_FILE ${KORVANE_DOC_BUILD_DIR}/changelog.Debian.gz RESULT_VARIABLE gzip_result)
if(NOT gzip_result EQUAL 0)
  message(FATAL_ERROR "gzip could not compress the changelog: ${gzip_result}")
endif()
install(FILES data/package/copyright ${KORVANE_DOC_BUILD_DIR}/changelog.Debian.gz DESTINATION ${KORVANE_DOC_DIR})
install(FILES data/package/lintian-overrides DESTINATION share/lintian/overrides RENAME korvane)

# The manual pages are made from the programs' own --help and --version, so
# they cannot drift from them; both answer without a display. The name line,
# an introduction and the cross references come from data/package/*.h2m. Each
# page is remade whenever its program is linked.
find_program(KORVANE_HELP2MAN help2man)
set(KORVANE_MAN_DIR ${CMAKE_BINARY_DIR}/man)
file(MAKE_DIRECTORY ${KORVANE_MAN_DIR})
if(KORVANE_HELP2MAN)
  foreach(program ${KORVANE_INSTALLED_PROGRAMS})
    set(include ${CMAKE_SOURCE_DIR}/data/package/${program}.h2m)
    set_property(TARGET ${program} APPEND PROPERTY LINK_DEPENDS ${include})
    add_custom_command(TARGET ${program} POST_BUILD
      COMMAND ${KORVANE_HELP2MAN} --no-info --section=1 --include=${include}
              --output=${KORVANE_MAN_DIR}/${program}.1 $<TARGET_FILE:${program}>
      COMMAND gzip -9nf ${KORVANE_MAN_DIR}/${program}.1
      VERBATIM)
    install(FILES ${KORVANE_MAN_DIR}/${program}.1.gz DESTINATION share/man/man1)
  endforeach()
else()
  message(WARNING "help2man is not installed: the programs are built and installed without manual pages.")
endif()

# --- the Debian package ---------------------------------------------------
# -DKORVANE_PACKAGE_MAINTAINER="Name <address>" names another maintainer.
# Caches made before the field needed an address hold a bare name, which
# Debian's tools reject, so such a value gives way to the default.
set(KORVANE_DEFAULT_MAINTAINER "Korvane developers <korvane@example.org>")
if(NOT KORVANE_PACKAGE_MAINTAINER MATCHES "^[^<>]+ <[^<>@ ]+@[^<> ]+>$")
  if(DEFINED KORVANE_PACKAGE_MAINTAINER)
    message(STATUS "Maintainer \"${KORVANE_PACKAGE_MAINTAINER}\" lacks an address in <>: using ${KORVANE_DEFAULT_MAINTAINER}")
  endif()
  set(KORVANE_PACKAGE_MAINTAINER ${KORVANE_DEFAULT_MAINTAINER} CACHE STRING
    "Maintainer field of the Debian package: a name and an e-mail address in <>" FORCE)
endif()
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME korvane)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_DEBIAN_PACKAGE_RELEASE ${KORVANE_PACKAGE_RELEASE})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "level editor for the Virtual Boy game Ombrelane")
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
  "Korvane builds patches (.orl) of level layouts, passwords, starting positions,"
  "level times, music, monster lists and IPS bodies, and writes them into a"
  "1 MiB Ombrelane ROM image. korvane-cli does the same from scripts.")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${KORVANE_PACKAGE_MAINTAINER})
# An editor of game data, not a game: Debian keeps "games" for games.
set(CPACK_DEBIAN_PACKAGE_SECTION editors)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
# dpkg-shlibdeps turns the linked libraries into the distribution's runtime
# packages (libqt6widgets6, libqt6svg6, …); Debian's libqt6gui6 carries the
# X11 platform plugin itself.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
include(CPack)
