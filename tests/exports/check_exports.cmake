# Compares the names the library exports with the names listed in
# EXPECTED, one a line (the plain and underscore names), and fails on any
# difference.
#   libqv.so:  cmake -DNM=nm -DLIBRARY=libqv.so -DEXPECTED=expected_exports.txt -P check_exports.cmake
#   qv.dll:    cmake -DOBJDUMP=objdump -DDLL=qv.dll -DHEADER=qv.h -DEXPECTED=... -P check_exports.cmake
# The DLL's export table holds each routine a third time in upper case and
# its stdcall thunk under two decorated names (qvbksi@20, QVBKSI@20), so
# for it the list gains those names, and the table must also be exactly the
# routines of HEADER under their five names.

# Runs the command and gives its output.
function(listing_of out_var)
  execute_process(COMMAND ${ARGN} OUTPUT_VARIABLE listing RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${ARGN} failed")
  endif()
  set(${out_var} "${listing}" PARENT_SCOPE)
endfunction()

# Fails unless the sorted lists of names exported and wanted are the same.
function(expect_same exported wanted what)
  list(SORT exported)
  list(SORT wanted)
  list(REMOVE_DUPLICATES wanted)
  if(NOT exported STREQUAL wanted)
    set(extra ${exported})
    list(REMOVE_ITEM extra ${wanted})
    set(missing ${wanted})
    list(REMOVE_ITEM missing ${exported})
    message(FATAL_ERROR "the exports differ from ${what}\n  exported but not wanted: ${extra}\n  not exported: ${missing}")
  endif()
endfunction()

file(STRINGS ${EXPECTED} expected REGEX "[^ ]")
set(exported)
if(DLL)
  # The names follow "[Ordinal/Name Pointer] Table", one "\t[ n] name" a line.
  listing_of(headers ${OBJDUMP} -p ${DLL})
  string(REGEX MATCH "\\[Ordinal/Name Pointer\\] Table[^\n]*\n(\t\\[[^\n]*\n)+" table "${headers}")
  string(REGEX MATCHALL "\t\\[ *[0-9]+\\] [A-Za-z0-9_@]+" lines "${table}")
  include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/qv-dll-exports.cmake)
  qv_routine_signatures(${HEADER} signatures)
  foreach(signature ${signatures})
    string(REPLACE "|" ";" fields "${signature}")
    list(GET fields 0 name)
    list(GET fields 1 bytes)
    string(TOUPPER ${name} upper)
    list(APPEND expected ${upper} ${name}@${bytes} ${upper}@${bytes})
  endforeach()
else()
  listing_of(symbols ${NM} -D --defined-only ${LIBRARY})
  string(REGEX MATCHALL "[^\n]+" lines "${symbols}")
endif()
foreach(line ${lines})
  string(REGEX REPLACE "^.* " "" name "${line}")
  list(APPEND exported ${name})
endforeach()
expect_same("${exported}" "${expected}" ${EXPECTED})

if(DLL)
  qv_exported_routines(${HEADER} routines)
  set(declared)
  foreach(signature ${signatures})
    string(REPLACE "|" ";" fields "${signature}")
    list(GET fields 0 name)
    list(GET fields 1 bytes)
    string(TOUPPER ${name} upper)
    list(APPEND declared ${name} ${name}_ ${upper} ${name}@${bytes} ${upper}@${bytes})
  endforeach()
  expect_same("${exported}" "${declared}" "the routines of ${HEADER}")
  list(LENGTH routines count)
  list(LENGTH exported names)
  message(STATUS "${DLL}: ${count} routines under ${names} names")
endif()
