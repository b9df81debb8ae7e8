# omniums.pc, for builds that do not use CMake. Its prefix is the one that the install really
# goes to (cmake --install --prefix, or /usr in a package), so it is written at install time;
# the rest is known now.
foreach(dir LIBDIR INCLUDEDIR)
  if(IS_ABSOLUTE "${CMAKE_INSTALL_${dir}}")
    set(_omniums_pc_${dir} "${CMAKE_INSTALL_${dir}}")
  else()
    set(_omniums_pc_${dir} "\${prefix}/${CMAKE_INSTALL_${dir}}")
  endif()
endforeach()
set(_omniums_pc_libdir "${_omniums_pc_LIBDIR}")
set(_omniums_pc_includedir "${_omniums_pc_INCLUDEDIR}")
set(_omniums_pc_dir ${PROJECT_BINARY_DIR}/pkgconfig)
configure_file(${CMAKE_CURRENT_LIST_DIR}/omniums.pc.in ${_omniums_pc_dir}/omniums.pc.body @ONLY)

if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}")
  set(_omniums_pc_destination "${CMAKE_INSTALL_LIBDIR}/pkgconfig")
else()
  set(_omniums_pc_destination "\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBDIR}/pkgconfig")
endif()
install(CODE "
  file(READ \"${_omniums_pc_dir}/omniums.pc.body\" body)
  file(WRITE \"${_omniums_pc_dir}/omniums.pc\" \"prefix=\${CMAKE_INSTALL_PREFIX}\\n\${body}\")
  file(INSTALL DESTINATION \"${_omniums_pc_destination}\" TYPE FILE
       FILES \"${_omniums_pc_dir}/omniums.pc\")"
  COMPONENT Omniums_Development)
