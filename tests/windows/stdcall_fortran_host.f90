! A gfortran host of qv.dll whose calls of qv are stdcall (gfortran -mrtd,
! in stdcall_fortran_calls.f90); this main program, compiled as usual,
! takes the arguments and prints.
!   stdcall_fortran_host PROGRAM WORKDIR
! Prints "TOTAL = 60" and stops with 0 when every call went right.
program stdcall_fortran_host
  use stdcall_state
  implicit none
  character(len=512) :: work
  if (command_argument_count() /= 2) then
    print '(a)', 'usage: stdcall_fortran_host PROGRAM WORKDIR'
    stop 2
  end if
  call get_command_argument(1, source_path)
  call get_command_argument(2, work)
  program_path = trim(work) // '/stdcall_f.qvi'
  store_path = trim(work) // '/stdcall_f.qvs'
  call run_adder()
  if (failed_status /= 0) then
    print '(a,i0,a,i0)', 'stdcall_fortran_host: step ', failed_step, ' gave status ', failed_status
    stop 1
  end if
  print '(a,i0)', 'TOTAL = ', total
  if (total /= 60) stop 1
end program stdcall_fortran_host
