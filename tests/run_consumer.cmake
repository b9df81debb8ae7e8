# Takes the library into tests/consumer the way another project would, builds and runs it:
#   MODE=package      install the library component of BUILD_DIR into a prefix, then
#                     find_package(Omniums) with CMAKE_PREFIX_PATH set to it;
#   MODE=source       add_subdirectory() of SOURCE_DIR;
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

# Installs from the parent build tree; it must have been built.
function(install_into prefix)
  file(REMOVE_RECURSE "${prefix}")
  run(${CMAKE_COMMAND} --install "${BUILD_DIR}" --prefix "${prefix}" ${config_args} ${ARGN})
endfunction()

# Configures, builds and runs the consumer; further arguments go to its configure step.
function(build_and_run_consumer)
  set(bin "${WORK_DIR}/consumer")
  set(args -S "${SOURCE_DIR}/tests/consumer" -B "${bin}" -G "${GENERATOR}"
           "-DCMAKE_CXX_COMPILER=${CXX_COMPILER}" "-DCMAKE_CXX_FLAGS=${CXX_FLAGS}"
           "-DCMAKE_EXE_LINKER_FLAGS=${EXE_LINKER_FLAGS}")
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
elseif(MODE STREQUAL "source")
  build_and_run_consumer(-DOMNIUMS_FROM=source "-DOMNIUMS_SOURCE_DIR=${SOURCE_DIR}")
  # Taken in by another project, Omniums builds only the library.
  foreach(option OMNIUMS_BUILD_TESTS OMNIUMS_BUILD_BENCH OMNIUMS_INSTALL)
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
