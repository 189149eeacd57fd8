# The export list of qv.dll, taken from the routines that include/qv.h
# declares, so a routine added to the header is exported without another
# list to keep in step.

# Sets out_var to the names of the routines declared in header, in order.
function(qv_exported_routines header out_var)
  file(STRINGS ${header} declarations REGEX "^void QV_CALL qv[a-z0-9]+\\(")
  set(names)
  foreach(line ${declarations})
    string(REGEX MATCH "^void QV_CALL (qv[a-z0-9]+)\\(" _ "${line}")
    list(APPEND names ${CMAKE_MATCH_1})
  endforeach()
  set(${out_var} ${names} PARENT_SCOPE)
endfunction()

# Sets out_var to the routines declared in header as name|bytes|params|args
# entries: the routine's name, the bytes its arguments take on the stack of
# a 32-bit host (4 for each: every argument is an address or a length), its
# parameter list as declared and the names of its parameters, comma-joined
# (a declaration may span several lines).
function(qv_routine_signatures header out_var)
  file(READ ${header} text)
  string(REGEX MATCHALL "void QV_CALL qv[a-z0-9]+\\([^)]*\\)" declarations "${text}")
  set(signatures)
  foreach(declaration ${declarations})
    string(REGEX MATCH "^void QV_CALL (qv[a-z0-9]+)\\(([^)]*)\\)" _ "${declaration}")
    set(name ${CMAKE_MATCH_1})
    string(REGEX REPLACE "[ \t\r\n]+" " " params "${CMAKE_MATCH_2}")
    string(STRIP "${params}" params)
    string(REPLACE "," ";" param_list "${params}")
    set(args)
    foreach(param ${param_list})
      string(REGEX MATCH "[A-Za-z_][A-Za-z0-9_]*$" arg "${param}")
      list(APPEND args ${arg})
    endforeach()
    list(LENGTH args count)
    math(EXPR bytes "4 * ${count}")
    list(JOIN args "," arg_text)
    string(REPLACE ";" "," params "${params}")
    list(APPEND signatures "${name}|${bytes}|${params}|${arg_text}")
  endforeach()
  set(${out_var} "${signatures}" PARENT_SCOPE)
endfunction()

# Writes thunks_file, a C source of one stdcall thunk for each routine of
# header: qv_stdcall_NAME takes the routine's arguments as declared, the
# character lengths last, and calls the routine (cdecl). Hosts that
# declare the routines stdcall (the callee removes the arguments) reach
# the thunks under decorated names (qvbksi@20, QVBKSI@20), and through
# libqv-stdcall.a under the undecorated ones.
function(qv_write_stdcall_thunks header thunks_file)
  qv_routine_signatures(${header} signatures)
  set(text "/* Generated from qv.h by cmake/qv-dll-exports.cmake: the stdcall thunks of qv.dll. */\n")
  string(APPEND text "#include \"qv.h\"\n\n")
  foreach(signature ${signatures})
    string(REPLACE "|" ";" fields "${signature}")
    list(GET fields 0 name)
    list(GET fields 2 params)
    list(GET fields 3 args)
    string(REPLACE "," ", " args "${args}")
    string(APPEND text "void __stdcall qv_stdcall_${name}(${params});\n")
    string(APPEND text "void __stdcall qv_stdcall_${name}(${params}) { ${name}(${args}); }\n")
  endforeach()
  file(CONFIGURE OUTPUT ${thunks_file} CONTENT "${text}" @ONLY)
endfunction()

# Writes the module definition file def_file exporting each routine of
# header under the three names Windows hosts call with cdecl: the plain name
# (C, C++), the name with a trailing underscore (gfortran) and the
# upper-case name (Fortran compilers that upper-case without decoration),
# the last two as aliases of the first; and its stdcall thunk under the two
# decorated names that stdcall hosts call, lower and upper case (qvbksi@20,
# QVBKSI@20; the import library gives them as _qvbksi@20 and _QVBKSI@20).
# Beside it exports.txt lists every exported name, one a line (for
# checking the built DLL's export table), and stdcall_def_file the
# definitions of libqv-stdcall.a, the import library that gives stdcall
# hosts every undecorated name (qvbksi, qvbksi_, QVBKSI) bound to the
# thunks.
function(qv_write_def_file header def_file stdcall_def_file)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${header})
  qv_routine_signatures(${header} signatures)
  if(NOT signatures)
    message(FATAL_ERROR "no routines found in ${header}")
  endif()
  set(exports "")
  set(stdcall_exports "")
  set(lines "")
  foreach(signature ${signatures})
    string(REPLACE "|" ";" fields "${signature}")
    list(GET fields 0 name)
    list(GET fields 1 bytes)
    string(TOUPPER ${name} upper)
    string(APPEND exports "  ${name}\n  ${name}_ = ${name}\n  ${upper} = ${name}\n")
    string(APPEND exports "  ${name}@${bytes} = qv_stdcall_${name}@${bytes}\n")
    string(APPEND exports "  ${upper}@${bytes} = qv_stdcall_${name}@${bytes}\n")
    string(APPEND lines "${name}\n${name}_\n${upper}\n${name}@${bytes}\n${upper}@${bytes}\n")
    foreach(plain ${name} ${name}_ ${upper})
      string(APPEND stdcall_exports "  ${plain} == ${name}@${bytes}\n")
    endforeach()
  endforeach()
  file(CONFIGURE OUTPUT ${def_file} CONTENT "LIBRARY qv.dll\nEXPORTS\n${exports}" @ONLY)
  file(CONFIGURE OUTPUT ${stdcall_def_file} CONTENT "LIBRARY qv.dll\nEXPORTS\n${stdcall_exports}" @ONLY)
  get_filename_component(dir ${def_file} DIRECTORY)
  file(CONFIGURE OUTPUT ${dir}/exports.txt CONTENT "${lines}" @ONLY)
endfunction()
