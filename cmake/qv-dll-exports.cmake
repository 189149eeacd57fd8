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

# Writes the module definition file def_file exporting each routine of
# header under the three names Windows hosts call: the plain name (C, C++),
# the name with a trailing underscore (gfortran) and the upper-case name
# (Fortran compilers that upper-case without decoration), the last two as
# aliases of the first. Beside it exports.txt lists every exported name,
# one a line (for checking the built DLL's export table).
function(qv_write_def_file header def_file)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${header})
  qv_exported_routines(${header} names)
  if(NOT names)
    message(FATAL_ERROR "no routines found in ${header}")
  endif()
  set(exports "")
  set(lines "")
  foreach(name ${names})
    string(TOUPPER ${name} upper)
    string(APPEND exports "  ${name}\n  ${name}_ = ${name}\n  ${upper} = ${name}\n")
    string(APPEND lines "${name}\n${name}_\n${upper}\n")
  endforeach()
  file(CONFIGURE OUTPUT ${def_file} CONTENT "LIBRARY qv.dll\nEXPORTS\n${exports}")
  get_filename_component(dir ${def_file} DIRECTORY)
  file(CONFIGURE OUTPUT ${dir}/exports.txt CONTENT "${lines}")
endfunction()
