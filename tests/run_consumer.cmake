# Takes the library into tests/consumer the way another project would, builds and runs it:
#   MODE=package      install the library component of BUILD_DIR into a prefix, then
#                     find_package(Omniums) with CMAKE_PREFIX_PATH set to it;
#   MODE=pkgconfig    the same install; main.cpp built with pkg-config's flags alone;
#   MODE=shared       build SOURCE_DIR's library alone as a shared library, install it, and
#                     take it both ways; only the API may be exported;
#   MODE=source       add_subdirectory() of SOURCE_DIR, from a project with warnings of its
#                     own that the library does not use;
#   MODE=application  install everything of BUILD_DIR into a prefix and check that the
#                     desktop entry's program and icon are where the entry says.
# Run by CTest as cmake -P, with the settings of the parent build (tests/PackageTests.cmake).
cmake_minimum_required(VERSION 3.21)

foreach(var MODE SOURCE_DIR BUILD_DIR WORK_DIR GENERATOR CXX_COMPILER LIBDIR BINDIR DATADIR)
  if(NOT DEFINED ${var} OR "${${var}}" STREQUAL "")
    message(FATAL_ERROR "run_consumer.cmake needs -D${var}=...")
  endif()
endforeach()
foreach(dir LIBDIR BINDIR DATADIR)
  if(IS_ABSOLUTE "${${dir}}")
    message(FATAL_ERROR "${dir} '${${dir}}' is absolute: an install would leave the prefix")
  endif()
endforeach()

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE result COMMAND_ECHO STDOUT)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "failed (${result}): ${ARGN}")
  endif()
endfunction()

set(config_args)
if(CONFIG)
  set(config_args --config ${CONFIG})
endif()

# The generator, compiler and flags of the parent build, as configure arguments.
macro(cmake_settings out)
  list(APPEND ${out} -G "${GENERATOR}" "-DCMAKE_CXX_COMPILER=${CXX_COMPILER}"
       "-DCMAKE_CXX_FLAGS=${CXX_FLAGS}" "-DCMAKE_EXE_LINKER_FLAGS=${EXE_LINKER_FLAGS}"
       "-DCMAKE_SHARED_LINKER_FLAGS=${SHARED_LINKER_FLAGS}")
endmacro()

# Installs from the parent build tree; it must have been built.
function(install_into prefix)
  file(REMOVE_RECURSE "${prefix}")
  run(${CMAKE_COMMAND} --install "${BUILD_DIR}" --prefix "${prefix}" ${config_args} ${ARGN})
endfunction()

# Configures, builds and runs the consumer; further arguments go to its configure step.
function(build_and_run_consumer)
  set(bin "${WORK_DIR}/consumer")
  set(args -S "${SOURCE_DIR}/tests/consumer" -B "${bin}")
  cmake_settings(args)
  foreach(setting CONFIG:CMAKE_BUILD_TYPE MAKE_PROGRAM:CMAKE_MAKE_PROGRAM
                  TOOLCHAIN_FILE:CMAKE_TOOLCHAIN_FILE)
    string(REPLACE ":" ";" pair "${setting}")
    list(GET pair 0 from)
    list(GET pair 1 to)
    if(${from})
      list(APPEND args "-D${to}=${${from}}")
    endif()
  endforeach()
  if(GENERATOR_PLATFORM)
    list(APPEND args -A "${GENERATOR_PLATFORM}")
  endif()
  if(GENERATOR_TOOLSET)
    list(APPEND args -T "${GENERATOR_TOOLSET}")
  endif()
  run(${CMAKE_COMMAND} ${args} ${ARGN})
  set(cache "${bin}/CMakeCache.txt")
  set(cache "${cache}" PARENT_SCOPE)
  run(${CMAKE_COMMAND} --build "${bin}" --parallel 2 ${config_args})

  set(program "${bin}/omniums_consumer${EXE_SUFFIX}")
  if(NOT EXISTS "${program}" AND CONFIG)
    set(program "${bin}/${CONFIG}/omniums_consumer${EXE_SUFFIX}")
  endif()
  run("${program}")
endfunction()

# Builds tests/consumer/main.cpp with the compiler and the flags of pkg-config alone (and the
# language version that the library needs), then runs it.
function(build_and_run_with_pkg_config prefix)
  find_program(pkg_config pkg-config REQUIRED)
  set(ENV{PKG_CONFIG_PATH} "${prefix}/${LIBDIR}/pkgconfig")
  execute_process(COMMAND "${pkg_config}" --cflags --libs omniums OUTPUT_VARIABLE flags
                  RESULT_VARIABLE result OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "pkg-config does not know omniums in ${prefix}")
  endif()
  message(STATUS "pkg-config --cflags --libs omniums: ${flags}")
  separate_arguments(flags UNIX_COMMAND "${flags}")
  separate_arguments(cxx_flags UNIX_COMMAND "${CXX_FLAGS} ${EXE_LINKER_FLAGS}")
  set(program "${WORK_DIR}/pkg-config/omniums_consumer${EXE_SUFFIX}")
  file(MAKE_DIRECTORY "${WORK_DIR}/pkg-config")
  run("${CXX_COMPILER}" ${cxx_flags} -std=c++20 "${SOURCE_DIR}/tests/consumer/main.cpp" ${flags}
      -o "${program}")
  set(program "${program}" PARENT_SCOPE)
  run(${CMAKE_COMMAND} -E env "LD_LIBRARY_PATH=${prefix}/${LIBDIR}" "${program}")
endfunction()

# The value of a cache entry of the consumer build.
function(cached name out)
  file(STRINGS "${cache}" line REGEX "^${name}:[A-Z]+=")
  string(REGEX REPLACE "^[^=]*=" "" value "${line}")
  set(${out} "${value}" PARENT_SCOPE)
endfunction()

file(REMOVE_RECURSE "${WORK_DIR}")
if(MODE STREQUAL "package")
  set(prefix "${WORK_DIR}/prefix")
  install_into("${prefix}" --component Omniums_Development)
  build_and_run_consumer(-DOMNIUMS_FROM=package "-DCMAKE_PREFIX_PATH=${prefix}")
  # An Omniums installed elsewhere on the machine must not stand in for the one under test.
  cached(Omniums_DIR found)
  file(REAL_PATH "${prefix}/${LIBDIR}/cmake/Omniums" expected)
  file(REAL_PATH "${found}" found)
  if(NOT found STREQUAL expected)
    message(FATAL_ERROR "find_package took Omniums from '${found}', not from '${expected}'")
  endif()
elseif(MODE STREQUAL "pkgconfig")
  set(prefix "${WORK_DIR}/prefix")
  install_into("${prefix}" --component Omniums_Development)
  build_and_run_with_pkg_config("${prefix}")
elseif(MODE STREQUAL "shared")
  set(library "${WORK_DIR}/library")
  set(args -S "${SOURCE_DIR}" -B "${library}" -DBUILD_SHARED_LIBS=ON -DOMNIUMS_BUILD_TESTS=OFF
           -DOMNIUMS_BUILD_BENCH=OFF -DOMNIUMS_BUILD_BENCHMARKS=OFF)
  cmake_settings(args)
  if(CONFIG)
    list(APPEND args "-DCMAKE_BUILD_TYPE=${CONFIG}")
  endif()
  run(${CMAKE_COMMAND} ${args})
  run(${CMAKE_COMMAND} --build "${library}" --parallel 2 ${config_args})
  set(prefix "${WORK_DIR}/prefix")
  file(REMOVE_RECURSE "${prefix}")
  run(${CMAKE_COMMAND} --install "${library}" --prefix "${prefix}" ${config_args})

  # The file, its SONAME link and the link for the linker.
  set(lib "${prefix}/${LIBDIR}/libOmniums.so")
  foreach(file "${lib}" "${lib}.1" "${lib}.1.0.0")
    if(NOT EXISTS "${file}")
      message(FATAL_ERROR "${file} was not installed")
    endif()
  endforeach()
  if(NOT IS_SYMLINK "${lib}.1" OR NOT IS_SYMLINK "${lib}" OR IS_SYMLINK "${lib}.1.0.0")
    message(FATAL_ERROR "libOmniums.so and libOmniums.so.1 must be links to libOmniums.so.1.0.0")
  endif()
  execute_process(COMMAND readelf -d "${lib}.1.0.0" OUTPUT_VARIABLE dynamic COMMAND_ERROR_IS_FATAL ANY)
  if(NOT dynamic MATCHES "Library soname: \\[libOmniums\\.so\\.1\\]")
    message(FATAL_ERROR "libOmniums.so.1.0.0 lacks the SONAME libOmniums.so.1:\n${dynamic}")
  endif()

  # Only the routines and errors of Omniums.h are exported.
  execute_process(COMMAND nm -D --defined-only -C "${lib}.1.0.0" OUTPUT_VARIABLE symbols
                  COMMAND_ERROR_IS_FATAL ANY)
  string(REPLACE "\n" ";" symbols "${symbols}")
  set(api_found 0)
  foreach(line IN LISTS symbols)
    if(line STREQUAL "")
      continue()
    endif()
    string(REGEX REPLACE "^[0-9a-f]* *[A-Za-z] " "" name "${line}")
    if(NOT name MATCHES "^((typeinfo|typeinfo name|vtable) for )?Omniums::"
       OR name MATCHES "Omniums::detail|anonymous namespace")
      message(FATAL_ERROR "libOmniums.so exports ${name}, which is not the library's API")
    endif()
    if(name MATCHES "^Omniums::(inOmnium|OmniumConstructor|RangeError::RangeError)\\(")
      math(EXPR api_found "${api_found} + 1")
    endif()
  endforeach()
  if(api_found LESS 3)
    message(FATAL_ERROR "libOmniums.so does not export the routines of Omniums.h:\n${symbols}")
  endif()

  build_and_run_consumer(-DOMNIUMS_FROM=package "-DCMAKE_PREFIX_PATH=${prefix}")
  build_and_run_with_pkg_config("${prefix}")
  execute_process(COMMAND readelf -d "${program}" OUTPUT_VARIABLE dynamic COMMAND_ERROR_IS_FATAL ANY)
  if(NOT dynamic MATCHES "Shared library: \\[libOmniums\\.so\\.1\\]")
    message(FATAL_ERROR "the program built with pkg-config does not use libOmniums.so.1")
  endif()
elseif(MODE STREQUAL "source")
  # The consumer's own warnings, in the flags of every target, the library's too: the library
  # warns, maybe, but its build does not fail on them.
  set(warnings "")
  if(CXX_COMPILER_ID STREQUAL "GNU")
    set(warnings " -Wsign-conversion -Wold-style-cast -Wuseless-cast")
  elseif(CXX_COMPILER_ID MATCHES "Clang")
    set(warnings " -Wsign-conversion -Wold-style-cast -Wcomma")
  endif()
  set(CXX_FLAGS "${CXX_FLAGS}${warnings}")
  build_and_run_consumer(-DOMNIUMS_FROM=source "-DOMNIUMS_SOURCE_DIR=${SOURCE_DIR}"
                         -DCMAKE_EXPORT_COMPILE_COMMANDS=ON)
  # Warnings are no errors in the library's own compile commands.
  file(READ "${WORK_DIR}/consumer/compile_commands.json" commands)
  string(REGEX MATCHALL "\"command\": \"[^\n]*sets/[a-z]+\\.cpp[^\n]*" library_commands "${commands}")
  list(LENGTH library_commands compiled)
  if(compiled LESS 5)
    message(FATAL_ERROR "the library's compile commands were not found:\n${commands}")
  endif()
  foreach(command IN LISTS library_commands)
    if(command MATCHES "-Werror|/WX")
      message(FATAL_ERROR "the library is built with warnings as errors: ${command}")
    endif()
  endforeach()
  # Taken in by another project, Omniums builds only the library.
  foreach(option OMNIUMS_BUILD_TESTS OMNIUMS_BUILD_BENCH OMNIUMS_INSTALL OMNIUMS_WERROR)
    cached(${option} value)
    if(value)
      message(FATAL_ERROR "${option} is '${value}' in a project that took Omniums in")
    endif()
  endforeach()
elseif(MODE STREQUAL "application")
  set(prefix "${WORK_DIR}/prefix")
  install_into("${prefix}")
  set(entry "${prefix}/${DATADIR}/applications/omniumtest.desktop")
  if(NOT EXISTS "${entry}")
    message(FATAL_ERROR "no desktop entry at ${entry}")
  endif()
  file(STRINGS "${entry}" exec REGEX "^Exec=")
  file(STRINGS "${entry}" icon REGEX "^Icon=")
  string(REGEX REPLACE "^Exec=([^ ]*).*" "\\1" exec "${exec}")
  string(REGEX REPLACE "^Icon=" "" icon "${icon}")
  foreach(file "${BINDIR}/${exec}${EXE_SUFFIX}"
               "${DATADIR}/icons/hicolor/scalable/apps/${icon}.svg")
    if(NOT EXISTS "${prefix}/${file}" OR IS_DIRECTORY "${prefix}/${file}")
      message(FATAL_ERROR "the desktop entry names ${file}, which was not installed")
    endif()
  endforeach()
else()
  message(FATAL_ERROR "unknown MODE '${MODE}'")
endif()
