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
  -DCXX_FLAGS=${CMAKE_CXX_FLAGS}
  -DEXE_LINKER_FLAGS=${CMAKE_EXE_LINKER_FLAGS}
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
endif()
_omniums_package_test(add_subdirectory source)

find_program(OMNIUMS_DESKTOP_FILE_VALIDATE desktop-file-validate)
mark_as_advanced(OMNIUMS_DESKTOP_FILE_VALIDATE)
if(OMNIUMS_DESKTOP_FILE_VALIDATE)
  add_test(NAME package.desktop_entry COMMAND ${OMNIUMS_DESKTOP_FILE_VALIDATE}
                                              ${PROJECT_SOURCE_DIR}/packaging/omniumtest.desktop)
  set_tests_properties(package.desktop_entry PROPERTIES LABELS package
                                                        FAIL_REGULAR_EXPRESSION "error|warning")
endif()
