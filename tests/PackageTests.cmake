# Tests of the ways another project takes in the library, and of the installed application.
# Each runs tests/run_consumer.cmake, which configures, builds and runs with this build's
# generator, compiler and flags, in a fresh directory under package-tests/.
set(_omniums_package_test_args
  -DSOURCE_DIR=${PROJECT_SOURCE_DIR}
  -DBUILD_DIR=${PROJECT_BINARY_DIR}
  -DCONFIG=$<CONFIG>
  -DGENERATOR=${CMAKE_GENERATOR}
  -DGENERATOR_PLATFORM=${CMAKE_GENERATOR_PLATFORM}
  -DGENERATOR_TOOLSET=${CMAKE_GENERATOR_TOOLSET}
  -DMAKE_PROGRAM=${CMAKE_MAKE_PROGRAM}
  -DTOOLCHAIN_FILE=${CMAKE_TOOLCHAIN_FILE}
  -DCXX_COMPILER=${CMAKE_CXX_COMPILER}
  -DCXX_COMPILER_ID=${CMAKE_CXX_COMPILER_ID}
  -DCXX_FLAGS=${CMAKE_CXX_FLAGS}
  -DEXE_LINKER_FLAGS=${CMAKE_EXE_LINKER_FLAGS}
  -DSHARED_LINKER_FLAGS=${CMAKE_SHARED_LINKER_FLAGS}
  -DEXE_SUFFIX=${CMAKE_EXECUTABLE_SUFFIX}
  -DLIBDIR=${CMAKE_INSTALL_LIBDIR}
  -DBINDIR=${CMAKE_INSTALL_BINDIR}
  -DDATADIR=${CMAKE_INSTALL_DATADIR})

function(_omniums_package_test name mode)
  add_test(NAME package.${name}
           COMMAND ${CMAKE_COMMAND} -DMODE=${mode}
                   -DWORK_DIR=${PROJECT_BINARY_DIR}/package-tests/${name}
                   ${_omniums_package_test_args} -P ${PROJECT_SOURCE_DIR}/tests/run_consumer.cmake)
  set_tests_properties(package.${name} PROPERTIES LABELS package TIMEOUT 300)
endfunction()

if(OMNIUMS_INSTALL)
  _omniums_package_test(find_package package)
  if(TARGET OmniumTest)
    _omniums_package_test(application application)
  endif()
  find_program(OMNIUMS_PKG_CONFIG pkg-config)
  mark_as_advanced(OMNIUMS_PKG_CONFIG)
  if(OMNIUMS_PKG_CONFIG)
    _omniums_package_test(pkg_config pkgconfig)
  endif()
  if(CMAKE_SYSTEM_NAME STREQUAL "Linux" AND OMNIUMS_PKG_CONFIG)
    _omniums_package_test(shared_library shared)
  endif()
endif()
_omniums_package_test(add_subdirectory source)

# The library keeps to the processor's baseline: the popcount instruction and AVX2 appear only
# in the functions that are chosen at run time where the processor has them.
find_program(OMNIUMS_OBJDUMP objdump)
mark_as_advanced(OMNIUMS_OBJDUMP)
if(OMNIUMS_OBJDUMP AND CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64)$"
   AND CMAKE_CXX_COMPILER_ID MATCHES "^(GNU|Clang)$")
  add_test(NAME library.baseline_instructions
           COMMAND ${CMAKE_COMMAND} -DOBJDUMP=${OMNIUMS_OBJDUMP} -DLIBRARY=$<TARGET_FILE:Omniums>
                   -P ${PROJECT_SOURCE_DIR}/tests/baseline_instructions.cmake)
  set_tests_properties(library.baseline_instructions PROPERTIES LABELS package)
endif()

# The Debian packages, built as packaging/debs.sh builds them (in build trees of their own),
# then checked without installing them: their files, their dependencies, lintian's verdict,
# the AppStream file and the program they hold. Not in sanitizer builds: the packages are the
# same there and take minutes to build.
find_program(OMNIUMS_DPKG_DEB dpkg-deb)
mark_as_advanced(OMNIUMS_DPKG_DEB)
if(OMNIUMS_INSTALL AND TARGET OmniumTest AND OMNIUMS_DPKG_DEB
   AND NOT CMAKE_CXX_FLAGS MATCHES "-fsanitize")
  set(_omniums_deb_dir ${PROJECT_BINARY_DIR}/package-tests/deb)
  add_test(NAME package.deb_build
           COMMAND ${CMAKE_COMMAND} -DWORK_DIR=${_omniums_deb_dir} -DGENERATOR=${CMAKE_GENERATOR}
                   -DCXX_COMPILER=${CMAKE_CXX_COMPILER} -P ${PROJECT_SOURCE_DIR}/packaging/debs.cmake)
  # Alone: it compiles the window on both cores, which would starve the window's focus tests.
  set_tests_properties(package.deb_build PROPERTIES LABELS package TIMEOUT 1800 RUN_SERIAL ON
                                                    FIXTURES_SETUP omniums_debs)
  foreach(check contents lintian)
    add_test(NAME package.deb_${check}
             COMMAND ${CMAKE_COMMAND} -DCHECK=${check} -DPACKAGES=${_omniums_deb_dir}/packages
                     -DWORK_DIR=${_omniums_deb_dir}/check-${check}
                     -DVERSION=${PROJECT_VERSION}
                     -P ${PROJECT_SOURCE_DIR}/tests/check_debs.cmake)
    set_tests_properties(package.deb_${check} PROPERTIES LABELS package TIMEOUT 600
                                                        FIXTURES_REQUIRED omniums_debs)
  endforeach()
endif()

find_program(OMNIUMS_DESKTOP_FILE_VALIDATE desktop-file-validate)
mark_as_advanced(OMNIUMS_DESKTOP_FILE_VALIDATE)
if(OMNIUMS_DESKTOP_FILE_VALIDATE)
  add_test(NAME package.desktop_entry COMMAND ${OMNIUMS_DESKTOP_FILE_VALIDATE}
                                              ${PROJECT_SOURCE_DIR}/packaging/omniumtest.desktop)
  set_tests_properties(package.desktop_entry PROPERTIES LABELS package
                                                        FAIL_REGULAR_EXPRESSION "error|warning")
endif()
