include(GoogleTest)

# A build for another platform (tests/platforms) names it before every test, "s390x/Algebra.Sum",
# and labels its tests with it, so that one run of several platforms tells them apart.
set(OMNIUMS_TEST_PLATFORM "" CACHE STRING "Platform named before each test and as its label")
# Compiler options for the library's tests alone, not the library or the reference model: those
# builds compile the tests at -O1, since the tests are most of what they compile.
set(OMNIUMS_TEST_COMPILE_OPTIONS "" CACHE STRING "Compiler options for the tests' own code")
mark_as_advanced(OMNIUMS_TEST_PLATFORM OMNIUMS_TEST_COMPILE_OPTIONS)

# omniums_discover_tests(<target> LARGE <regex> [options of gtest_discover_tests])
#
# Registers the GoogleTest tests of target with CTest, each as a test of its own. Those whose
# names match regex need 256 MiB or more and get the label "large", so that a small machine runs
# the rest with `ctest -LE large`. The names are known only once the test binary has listed
# them, so the labels are set by a script that CTest runs after it has read the tests.
function(omniums_discover_tests target)
  cmake_parse_arguments(arg "" "LARGE" "" ${ARGN})
  set(prefix "")
  if(OMNIUMS_TEST_PLATFORM)
    set(prefix "${OMNIUMS_TEST_PLATFORM}/")
  endif()
  string(LENGTH "${prefix}" prefix_length)
  gtest_discover_tests(${target} TEST_LIST ${target}_tests TEST_PREFIX "${prefix}"
                       ${arg_UNPARSED_ARGUMENTS})
  set(script "${CMAKE_CURRENT_BINARY_DIR}/${target}_labels.cmake")
  file(WRITE "${script}"
       "foreach(test IN LISTS ${target}_tests)\n"
       "  set(labels ${OMNIUMS_TEST_PLATFORM})\n"
       "  string(SUBSTRING \"\${test}\" ${prefix_length} -1 name)\n"
       "  if(name MATCHES [=[${arg_LARGE}]=])\n"
       "    list(APPEND labels large)\n"
       "  endif()\n"
       "  if(labels)\n"
       "    set_tests_properties(\"\${test}\" PROPERTIES LABELS \"\${labels}\")\n"
       "  endif()\n"
       "endforeach()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${script}")
endfunction()
