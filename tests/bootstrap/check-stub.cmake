# The stub's shape: at most LIMIT bytes, and every DLL it imports one of the system's.
#   cmake -DSTUB=<exe> -DOBJDUMP=<objdump> -DLIMIT=<bytes> -P check-stub.cmake
cmake_minimum_required(VERSION 3.25)
file(SIZE "${STUB}" size)
message(STATUS "stub: ${size} bytes (limit ${LIMIT})")
if(size GREATER LIMIT)
  message(FATAL_ERROR "the stub has ${size} bytes, more than ${LIMIT}")
endif()

execute_process(COMMAND "${OBJDUMP}" -p "${STUB}" OUTPUT_VARIABLE headers RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "${OBJDUMP} could not read ${STUB}")
endif()
string(REGEX MATCHALL "DLL Name: [^\r\n]+" imports "${headers}")
if(NOT imports)
  message(FATAL_ERROR "no imports found in ${STUB}")
endif()
set(system_dlls kernel32.dll user32.dll gdi32.dll msvcrt.dll advapi32.dll shell32.dll ole32.dll ntdll.dll)
foreach(import ${imports})
  string(REPLACE "DLL Name: " "" dll "${import}")
  string(TOLOWER "${dll}" dll)
  message(STATUS "imports ${dll}")
  if(NOT dll IN_LIST system_dlls)
    message(FATAL_ERROR "the stub imports ${dll}, which is not a system DLL")
  endif()
endforeach()

# The stub is optimised at link time, which drops the compiler's request to assemble vector moves
# as unaligned ones. Windows aligns the stack to 16 bytes only, so an aligned move of a 32-byte
# register to or from memory could fault: there must be none.
execute_process(COMMAND "${OBJDUMP}" -d "${STUB}" OUTPUT_VARIABLE code RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "${OBJDUMP} could not disassemble ${STUB}")
endif()
string(REGEX MATCHALL "vmov(dqa|aps|apd)[^\r\n]*(\\([^\r\n]*ymm|ymm[^\r\n]*\\()" alignedMoves "${code}")
if(alignedMoves)
  list(GET alignedMoves 0 first)
  message(FATAL_ERROR "the stub moves a 32-byte register with an aligned move to or from memory: ${first}")
endif()
