include(GoogleTest)

# omniums_discover_tests(<target> LARGE <regex> [options of gtest_discover_tests])
#
# Registers the GoogleTest tests of target with CTest, each as a test of its own. Those whose
# names match regex need 256 MiB or more and get the label "large", so that a small machine runs
# the rest with `ctest -LE large`. The names are known only once the test binary has listed
# them, so the label is set by a script that CTest runs after it has read the tests.
function(omniums_discover_tests target)
  cmake_parse_arguments(arg "" "LARGE" "" ${ARGN})
  gtest_discover_tests(${target} TEST_LIST ${target}_tests ${arg_UNPARSED_ARGUMENTS})
  set(script "${CMAKE_CURRENT_BINARY_DIR}/${target}_labels.cmake")
  file(WRITE "${script}"
       "foreach(test IN LISTS ${target}_tests)\n"
       "  if(test MATCHES [=[${arg_LARGE}]=])\n"
       "    set_tests_properties(\"\${test}\" PROPERTIES LABELS large)\n"
       "  endif()\n"
       "endforeach()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${script}")
endfunction()
