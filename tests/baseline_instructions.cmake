# Fails if the library (LIBRARY, an archive or shared object) uses the popcount instruction, the
# bit instructions of BMI, or AVX and AVX-512 registers outside the kernels that are compiled for
# them and chosen at run time (those of the namespaces named after their paths): elsewhere the
# code must run on every x86-64 processor. (tzcnt is not among them: compilers write it for the
# baseline as "rep bsf", which older processors run as bsf, the same on a word that is not zero.)
#   cmake -DOBJDUMP=objdump -DLIBRARY=libOmniums.a -P baseline_instructions.cmake
cmake_minimum_required(VERSION 3.21)

set(dispatched "Omniums::detail::(popcount|avx2|avx512)::")

execute_process(COMMAND "${OBJDUMP}" -d --no-show-raw-insn -C "${LIBRARY}"
                OUTPUT_VARIABLE listing RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${OBJDUMP} could not read ${LIBRARY}")
endif()
string(REPLACE ";" "," listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")

set(function "")
set(found_dispatched 0)
set(faults "")
foreach(line IN LISTS lines)
  if(line MATCHES "^[0-9a-f]+ <(.*)>:$")
    set(function "${CMAKE_MATCH_1}")
  elseif(line MATCHES "\t((popcnt|lzcnt|blsr|blsi|blsmsk|andn|bextr|bzhi|pdep|pext|shlx|shrx|sarx|rorx|mulx) |v[a-z0-9]+ .*%[xyz]mm|.*%[yz]mm|.*%k[0-7])")
    if(function MATCHES "${dispatched}")
      set(found_dispatched 1)
    else()
      string(APPEND faults "\n  ${function}: ${line}")
    endif()
  endif()
endforeach()

if(faults)
  message(FATAL_ERROR "instructions beyond the x86-64 baseline outside the dispatched functions:"
                      "${faults}")
endif()
if(NOT found_dispatched)
  message(FATAL_ERROR "no popcount, AVX2 or AVX-512 code found in ${LIBRARY}: the check sees nothing")
endif()
message(STATUS "only the kernels of ${dispatched} use the popcount instruction, BMI or AVX registers")
