# Fails if the library (LIBRARY, an archive or shared object) uses the popcount instruction or
# AVX registers outside the functions that are compiled for them and chosen at run time:
# elsewhere the code must run on every x86-64 processor.
#   cmake -DOBJDUMP=objdump -DLIBRARY=libOmniums.a -P baseline_instructions.cmake
cmake_minimum_required(VERSION 3.21)

set(dispatched "popcountInstruction|popcountAvx2|tallyAvx512|countLinesInstruction|countLinesAvx512")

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
  elseif(line MATCHES "\t(popcnt|v[a-z0-9]+ .*%[xy]mm|.*%ymm)")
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
  message(FATAL_ERROR "no popcount or AVX2 code found in ${LIBRARY}: the check sees nothing")
endif()
message(STATUS "only ${dispatched} use the popcount instruction or AVX registers")
