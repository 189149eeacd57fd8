# Compares the export table of qv.dll (DLL, read with OBJDUMP) with the
# routines of qv.h (HEADER) under each of their three names (plain,
# trailing underscore, upper case) and with the export list EXPECTED (the
# plain and underscore names of the Linux library), and fails on any
# difference.
#   cmake -DOBJDUMP=... -DDLL=qv.dll -DHEADER=qv.h -DEXPECTED=expected_exports.txt -P check_dll_exports.cmake
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/qv-dll-exports.cmake)

execute_process(COMMAND ${OBJDUMP} -p ${DLL} OUTPUT_VARIABLE headers RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${OBJDUMP} failed on ${DLL}")
endif()
# The names follow "[Ordinal/Name Pointer] Table", one "\t[ n] name" a line.
string(REGEX MATCH "\\[Ordinal/Name Pointer\\] Table[^\n]*\n(\t\\[[^\n]*\n)+" table "${headers}")
string(REGEX MATCHALL "\t\\[ *[0-9]+\\] [A-Za-z0-9_]+" entries "${table}")
set(exported)
foreach(entry ${entries})
  string(REGEX REPLACE "^.* " "" name "${entry}")
  list(APPEND exported ${name})
endforeach()

qv_exported_routines(${HEADER} routines)
set(declared)
set(listed_upper)
foreach(name ${routines})
  string(TOUPPER ${name} upper)
  list(APPEND declared ${name} ${name}_ ${upper})
endforeach()
file(STRINGS ${EXPECTED} listed REGEX "[^ ]")
foreach(name ${listed})
  if(NOT name MATCHES "_$")
    string(TOUPPER ${name} upper)
    list(APPEND listed_upper ${upper})
  endif()
endforeach()
list(APPEND listed ${listed_upper})

foreach(list exported declared listed)
  list(SORT ${list})
endforeach()
foreach(against declared listed)
  if(NOT exported STREQUAL ${against})
    set(extra ${exported})
    list(REMOVE_ITEM extra ${${against}})
    set(missing ${${against}})
    list(REMOVE_ITEM missing ${exported})
    message(FATAL_ERROR "${DLL} exports differ from the ${against} names\n  not ${against}: ${extra}\n  not exported: ${missing}")
  endif()
endforeach()
list(LENGTH routines count)
list(LENGTH exported names)
message(STATUS "${DLL}: ${count} routines under ${names} names")
