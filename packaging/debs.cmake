# Builds the Debian packages omniumtest and libomniums-dev:
#   cmake [-DWORK_DIR=dir] [-DGENERATOR=Ninja] [-DCXX_COMPILER=c++] -P packaging/debs.cmake
# Two build trees under WORK_DIR (default: build-deb beside this folder), both for the prefix
# /usr with Debian's hardening flags: "shared", the shared library alone, and "static", the
# static library and the program, whose CPack configuration packs both. The packages land in
# WORK_DIR/packages. Needs dpkg-dev (dpkg-shlibdeps computes the dependencies) and file.
cmake_minimum_required(VERSION 3.21)

get_filename_component(source_dir "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)
if(NOT WORK_DIR)
  set(WORK_DIR "${source_dir}/build-deb")
endif()
if(NOT GENERATOR)
  find_program(ninja ninja)
  if(ninja)
    set(GENERATOR Ninja)
  else()
    set(GENERATOR "Unix Makefiles")
  endif()
endif()

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "failed (${result}): ${ARGN}")
  endif()
endfunction()

# The compiler and linker flags that Debian builds its own packages with (hardening included).
set(flags)
find_program(dpkg_buildflags dpkg-buildflags)
if(dpkg_buildflags)
  set(ENV{DEB_BUILD_MAINT_OPTIONS} "hardening=+all")
  foreach(kind CPPFLAGS CXXFLAGS LDFLAGS)
    execute_process(COMMAND ${dpkg_buildflags} --get ${kind} OUTPUT_VARIABLE ${kind}
                    OUTPUT_STRIP_TRAILING_WHITESPACE)
  endforeach()
  list(APPEND flags "-DCMAKE_CXX_FLAGS=${CPPFLAGS} ${CXXFLAGS}"
                    "-DCMAKE_EXE_LINKER_FLAGS=${LDFLAGS}" "-DCMAKE_SHARED_LINKER_FLAGS=${LDFLAGS}")
endif()
if(CXX_COMPILER)
  list(APPEND flags "-DCMAKE_CXX_COMPILER=${CXX_COMPILER}")
endif()

set(common -S "${source_dir}" -G "${GENERATOR}" -DCMAKE_BUILD_TYPE=Release
           -DCMAKE_INSTALL_PREFIX=/usr -DOMNIUMS_BUILD_TESTS=OFF -DOMNIUMS_BUILD_BENCHMARKS=OFF
           ${flags})
run(${CMAKE_COMMAND} ${common} -B "${WORK_DIR}/shared" -DBUILD_SHARED_LIBS=ON
                     -DOMNIUMS_BUILD_BENCH=OFF)
run(${CMAKE_COMMAND} --build "${WORK_DIR}/shared" --parallel 2)
run(${CMAKE_COMMAND} ${common} -B "${WORK_DIR}/static" -DBUILD_SHARED_LIBS=OFF
                     -DOMNIUMS_BUILD_BENCH=ON "-DOMNIUMS_DEB_SHARED_BUILD=${WORK_DIR}/shared")
run(${CMAKE_COMMAND} --build "${WORK_DIR}/static" --parallel 2)

file(REMOVE_RECURSE "${WORK_DIR}/packages")
get_filename_component(cmake_bin "${CMAKE_COMMAND}" DIRECTORY)
run("${cmake_bin}/cpack" --config "${WORK_DIR}/static/CPackConfig.cmake" -B "${WORK_DIR}/packages")
file(GLOB debs "${WORK_DIR}/packages/*.deb")
message(STATUS "Debian packages:")
foreach(deb IN LISTS debs)
  message(STATUS "  ${deb}")
endforeach()
