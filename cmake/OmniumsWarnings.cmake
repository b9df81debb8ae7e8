# Warnings in the project's own code, per compiler. They are errors only with OMNIUMS_WERROR,
# which is on only when Omniums is the top project: a project that takes the sources in builds
# them with its own, perhaps newer, compiler, whose new warnings must not stop its build.
set(_omniums_gnu_warnings -Wall -Wextra -Wpedantic -Wconversion -Wshadow)
set(_omniums_msvc_warnings /W4 /permissive-)

function(omniums_warnings target)
  target_compile_options(${target} PRIVATE
    "$<$<CXX_COMPILER_ID:GNU,Clang,AppleClang>:${_omniums_gnu_warnings}>"
    "$<$<AND:$<CXX_COMPILER_ID:GNU,Clang,AppleClang>,$<BOOL:${OMNIUMS_WERROR}>>:-Werror>"
    "$<$<CXX_COMPILER_ID:MSVC>:${_omniums_msvc_warnings}>"
    "$<$<AND:$<CXX_COMPILER_ID:MSVC>,$<BOOL:${OMNIUMS_WERROR}>>:/WX>")
endfunction()

# The popcount instruction for the project's own programs that are never installed (benchmarks,
# fuzz targets). The library itself stays on the processor's baseline and picks the
# instruction at run time.
function(omniums_fast_bits target)
  if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64)$"
     AND CMAKE_CXX_COMPILER_ID MATCHES "^(GNU|Clang|AppleClang)$")
    target_compile_options(${target} PRIVATE -mpopcnt)
  endif()
endfunction()
