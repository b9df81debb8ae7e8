# Warnings are errors in the project's own code only; headers of Qt, GoogleTest and the like
# come in as system headers.
function(omniums_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wconversion
                                           -Wshadow -Werror)
endfunction()

# Without this the x86-64 baseline turns std::popcount into a library call.
function(omniums_fast_bits target)
  if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64)$")
    target_compile_options(${target} PRIVATE -mpopcnt)
  endif()
endfunction()
