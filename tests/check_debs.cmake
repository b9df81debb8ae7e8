# Checks the Debian packages in PACKAGES without installing them (they are unpacked under
# WORK_DIR):
#   CHECK=contents  each package's files, links and computed dependencies; the unpacked
#                   AppStream file, desktop entry, pkg-config file and program;
#   CHECK=lintian   lintian finds no error in either package.
cmake_minimum_required(VERSION 3.21)

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "failed (${result}): ${ARGN}\n${out}")
  endif()
  set(out "${out}" PARENT_SCOPE)
endfunction()

execute_process(COMMAND dpkg --print-architecture OUTPUT_VARIABLE arch
                OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND dpkg-architecture -qDEB_HOST_MULTIARCH OUTPUT_VARIABLE multiarch
                OUTPUT_STRIP_TRAILING_WHITESPACE)
set(program_deb "${PACKAGES}/omniumtest_${VERSION}_${arch}.deb")
set(library_deb "${PACKAGES}/libomniums-dev_${VERSION}_${arch}.deb")
file(GLOB debs "${PACKAGES}/*.deb")
list(SORT debs)
set(expected "${library_deb}" "${program_deb}")
list(SORT expected)
if(NOT debs STREQUAL expected)
  message(FATAL_ERROR "expected the packages ${expected}, found ${debs}")
endif()

if(CHECK STREQUAL "lintian")
  foreach(deb IN LISTS debs)
    execute_process(COMMAND lintian --fail-on error --tag-display-limit 0 "${deb}"
                    RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE out)
    message(STATUS "lintian ${deb}:\n${out}")
    if(NOT result EQUAL 0 OR out MATCHES "(^|\n)E: ")
      message(FATAL_ERROR "lintian finds errors in ${deb}")
    endif()
  endforeach()
  return()
elseif(NOT CHECK STREQUAL "contents")
  message(FATAL_ERROR "unknown CHECK '${CHECK}'")
endif()

# Each entry of dpkg-deb -c as "path" or "path -> target".
function(package_files deb files_var)
  run(dpkg-deb -c "${deb}")
  string(REPLACE "\n" ";" lines "${out}")
  set(files "")
  foreach(line IN LISTS lines)
    if(line MATCHES " \\./(.*[^/])$")
      list(APPEND files "/${CMAKE_MATCH_1}")
    endif()
  endforeach()
  set(${files_var} "${files}" PARENT_SCOPE)
endfunction()

function(expect_files deb)
  package_files("${deb}" files)
  message(STATUS "${deb}:")
  foreach(file IN LISTS files)
    message(STATUS "  ${file}")
  endforeach()
  foreach(file IN LISTS ARGN)
    if(NOT file IN_LIST files)
      message(FATAL_ERROR "${deb} lacks ${file}")
    endif()
  endforeach()
  list(LENGTH files count)
  list(LENGTH ARGN expected)
  if(NOT count EQUAL expected)
    message(FATAL_ERROR "${deb} holds ${count} files, not the ${expected} expected")
  endif()
endfunction()

set(lib /usr/lib/${multiarch})
expect_files("${program_deb}" /usr/bin/OmniumTest /usr/share/applications/omniumtest.desktop
  /usr/share/icons/hicolor/scalable/apps/omniumtest.svg
  /usr/share/metainfo/org.omniums.omniumtest.metainfo.xml /usr/share/man/man1/OmniumTest.1.gz
  /usr/share/doc/omniumtest/copyright /usr/share/doc/omniumtest/changelog.gz)
expect_files("${library_deb}" /usr/include/Omniums.h /usr/include/OmniumsExport.h
  ${lib}/libOmniums.a "${lib}/libOmniums.so -> libOmniums.so.1"
  "${lib}/libOmniums.so.1 -> libOmniums.so.1.0.0" ${lib}/libOmniums.so.1.0.0
  ${lib}/cmake/Omniums/OmniumsConfig.cmake ${lib}/cmake/Omniums/OmniumsConfigVersion.cmake
  ${lib}/cmake/Omniums/OmniumsTargets-static.cmake
  ${lib}/cmake/Omniums/OmniumsTargets-static-release.cmake
  ${lib}/cmake/Omniums/OmniumsTargets-shared.cmake
  ${lib}/cmake/Omniums/OmniumsTargets-shared-release.cmake
  ${lib}/pkgconfig/omniums.pc
  /usr/share/doc/libomniums-dev/copyright /usr/share/doc/libomniums-dev/changelog.gz
  /usr/share/lintian/overrides/libomniums-dev)

# Dependencies computed from the binaries: Qt and the C++ runtime for the program (the library
# is linked in), the C++ runtime for the shared library.
foreach(pair "${program_deb}|libqt6widgets6 libqt6gui6 libqt6core6 libstdc\\+\\+6 libc6"
             "${library_deb}|libstdc\\+\\+6 libc6")
  string(REPLACE "|" ";" pair "${pair}")
  list(GET pair 0 deb)
  list(GET pair 1 wanted)
  run(dpkg-deb -f "${deb}" Depends)
  message(STATUS "${deb} depends on: ${out}")
  string(REPLACE " " ";" wanted "${wanted}")
  foreach(package IN LISTS wanted)
    if(NOT out MATCHES "(^|, )${package} \\(>= ")
      message(FATAL_ERROR "${deb} does not depend on a version of ${package}: ${out}")
    endif()
  endforeach()
endforeach()

# Unpacked, not installed.
set(root "${WORK_DIR}/root")
file(REMOVE_RECURSE "${root}")
file(MAKE_DIRECTORY "${root}")
foreach(deb IN LISTS debs)
  run(dpkg-deb -x "${deb}" "${root}")
endforeach()

run(appstreamcli validate --no-net
    "${root}/usr/share/metainfo/org.omniums.omniumtest.metainfo.xml")
message(STATUS "appstreamcli validate --no-net: ${out}")
find_program(desktop_file_validate desktop-file-validate)
if(desktop_file_validate)
  run("${desktop_file_validate}" "${root}/usr/share/applications/omniumtest.desktop")
endif()

file(STRINGS "${root}${lib}/pkgconfig/omniums.pc" prefix REGEX "^prefix=")
if(NOT prefix STREQUAL "prefix=/usr")
  message(FATAL_ERROR "omniums.pc says ${prefix}, not prefix=/usr")
endif()

# The packed program runs: without a display it says so in one line.
execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY
                        --unset=QT_QPA_PLATFORM "${root}/usr/bin/OmniumTest"
                ERROR_VARIABLE said OUTPUT_VARIABLE said)
if(NOT said MATCHES "^OmniumTest: no display found")
  message(FATAL_ERROR "the packed program did not start: ${said}")
endif()
