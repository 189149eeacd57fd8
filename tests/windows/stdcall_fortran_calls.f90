! The part of the gfortran -mrtd host that calls qv: compiled with -mrtd
! (every call stdcall, the callee removing the arguments) at -O2
! -fomit-frame-pointer, and linked with -lqv-stdcall, whose undecorated
! names (qvbksi_ and the others) lead to qv.dll's stdcall thunks. Under
! -mrtd the calls into gfortran's own run-time library would be stdcall too,
! which that library is not, so this part makes none: no I/O, no string
! intrinsics, no comparisons of texts; the main program (stdcall_fortran_host.f90,
! compiled without -mrtd) does those and calls run_adder, which takes no
! arguments and so is called alike either way.
module stdcall_state
  implicit none
  character(len=512) :: source_path = ' ', program_path = ' ', store_path = ' '
  integer :: total = 0, failed_status = 0, failed_step = 0
end module stdcall_state

subroutine run_adder()
  use qv
  use stdcall_state
  implicit none
  integer :: status, lines, counter, next_x, more, vtype, step
  integer :: must_exist, replace, read_write, read_only, new_store, keep, remove
  character(len=128) :: command

  must_exist = 1
  replace = 3
  read_write = 0
  read_only = 1
  new_store = 1
  keep = 1
  remove = 2
  step = 1
  call qvboqu(1, source_path, must_exist, read_only, status)
  if (status /= 0) goto 90
  step = 2
  call qvboex(2, program_path, replace, read_write, status)
  if (status /= 0) goto 90
  step = 3
  call qvs1p1(1, 2, lines, status)
  if (status /= 0) goto 90
  call qvbsqu(1, keep, status)
  step = 4
  call qvbkos(3, store_path, replace, read_write, status)
  if (status /= 0) goto 90
  call qvbkis(3, new_store, status)
  if (status /= 0) goto 90
  counter = 0
  next_x = 10
  step = 5
  do
    call qva2pk(2, 3, command, counter, status)
    if (status /= 0) goto 90
    ! NEXT and REPORT told apart by their letters' codes: no text comparison.
    if (iachar(command(1:1)) == 78 .and. iachar(command(5:5)) == 32) then
      more = 0
      if (next_x < 30) more = 1
      call qvbksi(3, 'X', next_x, status)
      if (status /= 0) goto 90
      call qvbksi(3, 'MORE', more, status)
      if (status /= 0) goto 90
      next_x = next_x + 10
    else if (iachar(command(1:1)) == 82) then
      call qvbkli(3, 'TOTAL', total, vtype, status)
      if (status /= 0) goto 90
    else
      exit
    end if
  end do
  step = 6
  call qvbkss(3, remove, status)
  if (status /= 0) goto 90
  call qvbsex(2, remove, status)
  if (status /= 0) goto 90
  return
90 failed_status = status
  failed_step = step
end subroutine run_adder
