# Compiles calls through the module qv that must not compile, each in a
# program of its own, and fails unless the compiler refuses every one with
# the diagnostic expected; a correct call must compile, so that a refusal
# is the call's own fault and not the program's around it.
#   cmake -DFC=... -DMODULE_DIR=... -DWORK_DIR=... -P check_rejected_calls.cmake

# Each case: a name, the statement, the diagnostic (a regular expression).
set(cases
  "real_for_integer|call qvbksi(unit, 'X', 1.5, status)|Type mismatch in argument [^ ]+value.*REAL\\(4\\) to INTEGER\\(4\\)"
  "single_for_double|call qvxldb(unit, 'X', single, vtype, status)|Type mismatch in argument [^ ]+value.*REAL\\(4\\) to REAL\\(8\\)"
  "double_for_complex|call qvxscx(unit, 'X', double, status)|Type mismatch in argument [^ ]+value.*REAL\\(8\\) to COMPLEX\\(8\\)"
  "integer_for_name|call qvbksi(unit, 1, ivalue, status)|Type mismatch in argument [^ ]+name[^ ]+"
  "eight_byte_integer|call qvbkis(unit, 1_8, status)|Type mismatch in argument [^ ]+mode.*INTEGER\\(8\\) to INTEGER\\(4\\)"
  "missing_status|call qvbksi(unit, 'X', ivalue)|Missing actual argument for argument [^ ]+status[^ ]+"
  "extra_argument|call qvxstp(ivalue, status, status)|More actual than formal arguments"
  "constant_status|call qvbkli(unit, 'X', ivalue, vtype, 0)|Non-variable expression in variable definition context"
)

function(compile_call name statement result_var output_var)
  set(source ${WORK_DIR}/${name}.f90)
  file(WRITE ${source} "program ${name}
  use qv
  use, intrinsic :: iso_fortran_env, only: real64
  implicit none
  integer :: unit, status, vtype, ivalue
  real :: single
  real(real64) :: double
  unit = 1
  ivalue = 0
  single = 0
  double = 0
  ${statement}
  print *, unit, status, vtype, ivalue, single, double
end program ${name}
")
  execute_process(COMMAND ${FC} -c -I${MODULE_DIR} -o ${WORK_DIR}/${name}.o ${source}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  set(${result_var} ${rc} PARENT_SCOPE)
  set(${output_var} "${out}${err}" PARENT_SCOPE)
endfunction()

file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
compile_call(correct_call "call qvbksi(unit, 'X', ivalue, status)" rc out)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "a correct call does not compile:\n${out}")
endif()

set(failed "")
foreach(c ${cases})
  string(REPLACE "|" ";" parts "${c}")
  list(GET parts 0 name)
  list(GET parts 1 statement)
  list(GET parts 2 diagnostic)
  compile_call(${name} "${statement}" rc out)
  if(rc EQUAL 0)
    string(APPEND failed "${name}: '${statement}' compiles\n")
  elseif(NOT out MATCHES "${diagnostic}")
    string(APPEND failed "${name}: '${statement}' is refused, but not with /${diagnostic}/:\n${out}\n")
  endif()
endforeach()
if(failed)
  message(FATAL_ERROR "${failed}")
endif()
