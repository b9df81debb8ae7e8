# Debian packages (cpack -G DEB): "omniumtest", the program with its desktop entry, icon and
# AppStream description, and "libomniums-dev", the library for development (headers, static and
# shared libraries, the CMake package and omniums.pc). packaging/debs.sh builds both from two
# build trees: this one, static with the program, and a shared library's tree named by
# OMNIUMS_DEB_SHARED_BUILD.
set(OMNIUMS_DEB_SHARED_BUILD "" CACHE PATH
    "Build tree of the shared library that the Debian development package takes as well")
mark_as_advanced(OMNIUMS_DEB_SHARED_BUILD)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME omniums)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Omniums developers <omniums@example.org>")
# Each package's description below starts with its own summary line.
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/packages)
if(OMNIUMS_DEB_SHARED_BUILD)
  set(CPACK_INSTALL_CMAKE_PROJECTS
      "${PROJECT_BINARY_DIR};Omniums;ALL;/"
      "${OMNIUMS_DEB_SHARED_BUILD};Omniums;ALL;/")
endif()

set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL OmniumTest Omniums_Development Omniums_Runtime)
set(CPACK_COMPONENTS_GROUPING ONE_PER_GROUP)
set(CPACK_COMPONENT_OMNIUMTEST_GROUP program)
set(CPACK_COMPONENT_OMNIUMS_DEVELOPMENT_GROUP development)
set(CPACK_COMPONENT_OMNIUMS_RUNTIME_GROUP development)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)

set(CPACK_DEBIAN_PROGRAM_PACKAGE_NAME omniumtest)
set(CPACK_DEBIAN_PROGRAM_PACKAGE_SECTION devel)
set(CPACK_DEBIAN_PROGRAM_DESCRIPTION "test bench window for a library of integer sets
OmniumTest is a desktop window in which a developer of the Omniums set
library tries every operation by hand: it edits one set, runs canned
experiments on the set algebra, converts between set-constructor texts,
sets and their byte form, and reports every result and every error.")

set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME libomniums-dev)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEVELOPMENT_DESCRIPTION
    "library of sets of non-negative integers as bit arrays - development files
Omniums keeps a set of non-negative integers as a bit array in a growable
array of bytes and offers membership, insertion, removal, cardinality,
union, intersection, difference, equality, two texts of a set and a parser
of set-constructor text such as [12..8,9,23].

This package holds the header, the static and the shared library, the
CMake package (find_package(Omniums)) and the pkg-config file (omniums).")
# The shared library's shlibs file (only the development package has one), and ldconfig run by
# a trigger.
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_CONTROL_EXTRA ${PROJECT_SOURCE_DIR}/packaging/debian/triggers)

# Each package's copyright and changelog, as Debian wants them in /usr/share/doc, the program's
# manual page, and lintian's overrides with the reasons for them.
set(_omniums_deb_doc ${PROJECT_BINARY_DIR}/debian)
configure_file(${PROJECT_SOURCE_DIR}/packaging/debian/changelog.in ${_omniums_deb_doc}/changelog
               @ONLY)
find_program(OMNIUMS_GZIP gzip)
mark_as_advanced(OMNIUMS_GZIP)
if(OMNIUMS_GZIP)
  # -n: no name or time stamp, so that the package is the same from build to build.
  add_custom_command(OUTPUT ${_omniums_deb_doc}/changelog.gz
    COMMAND ${OMNIUMS_GZIP} -9nc ${_omniums_deb_doc}/changelog > ${_omniums_deb_doc}/changelog.gz
    DEPENDS ${_omniums_deb_doc}/changelog VERBATIM)
  add_custom_command(OUTPUT ${_omniums_deb_doc}/OmniumTest.1.gz
    COMMAND ${OMNIUMS_GZIP} -9nc ${PROJECT_SOURCE_DIR}/packaging/OmniumTest.1
            > ${_omniums_deb_doc}/OmniumTest.1.gz
    DEPENDS ${PROJECT_SOURCE_DIR}/packaging/OmniumTest.1 VERBATIM)
  add_custom_target(omniums_deb_files ALL
    DEPENDS ${_omniums_deb_doc}/changelog.gz ${_omniums_deb_doc}/OmniumTest.1.gz)
  if(TARGET OmniumTest)
    install(FILES ${_omniums_deb_doc}/OmniumTest.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1
            COMPONENT OmniumTest)
  endif()
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/debian/libomniums-dev.lintian-overrides
          DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME libomniums-dev
          COMPONENT Omniums_Development EXCLUDE_FROM_ALL)
  foreach(package_component omniumtest:OmniumTest libomniums-dev:Omniums_Development)
    string(REPLACE ":" ";" pair ${package_component})
    list(GET pair 0 package)
    list(GET pair 1 component)
    install(FILES ${PROJECT_SOURCE_DIR}/packaging/debian/copyright ${_omniums_deb_doc}/changelog.gz
            DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${package} COMPONENT ${component}
            EXCLUDE_FROM_ALL)
  endforeach()
endif()

include(CPack)
