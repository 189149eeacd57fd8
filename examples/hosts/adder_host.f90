! A Fortran host of qv: compiles adder.qv, runs it, answers each NEXT
! command by setting X and MORE, and reads TOTAL at REPORT. The module qv
! (include/qv.f90) declares every routine, so the compiler checks each call
! and passes the hidden lengths of the CHARACTER arguments.
!   adder_host_f PROGRAM WORKDIR
! Stops with 0 when the program added 10 + 20 + 30 to 60.
program adder_host_f
  use qv
  implicit none
  integer, parameter :: source_unit = 1, program_unit = 2, store_unit = 3
  integer :: status, lines, counter, next_x, more, total, vtype
  character(len=qv_message_length) :: message
  integer :: must_exist, replace, read_write, read_only, new_store, keep, remove
  character(len=4096) :: source, work
  character(len=128) :: command

  must_exist = 1
  replace = 3
  read_write = 0
  read_only = 1
  new_store = 1
  keep = 1
  remove = 2
  if (command_argument_count() /= 2) then
    print '(a)', 'usage: adder_host_f PROGRAM WORKDIR'
    stop 2
  end if
  call get_command_argument(1, source)
  call get_command_argument(2, work)

  call qvboqu(source_unit, trim(source), must_exist, read_only, status)
  call check('qvboqu', status)
  call qvboex(program_unit, trim(work) // '/adder_f.qvi', replace, read_write, status)
  call check('qvboex', status)
  call qvs1p1(source_unit, program_unit, lines, status)
  call check('qvs1p1', status)
  call qvbsqu(source_unit, keep, status)
  call qvbkos(store_unit, trim(work) // '/adder_f.qvs', replace, read_write, status)
  call check('qvbkos', status)
  call qvbkis(store_unit, new_store, status)
  call check('qvbkis', status)

  counter = 0
  next_x = 10
  total = 0
  do
    call qva2pk(program_unit, store_unit, command, counter, status)
    call check('qva2pk', status)
    if (command == 'NEXT') then
      more = 0
      if (next_x < 30) more = 1
      call qvbksi(store_unit, 'X', next_x, status)
      call check('qvbksi', status)
      call qvbksi(store_unit, 'MORE', more, status)
      call check('qvbksi', status)
      next_x = next_x + 10
    else if (command == 'REPORT') then
      call qvbkli(store_unit, 'TOTAL', total, vtype, status)
      call check('qvbkli', status)
      print '(a,i0)', 'TOTAL = ', total
    else
      exit
    end if
  end do

  call qvbkss(store_unit, remove, status)
  call check('qvbkss', status)
  call qvbsex(program_unit, remove, status)
  call check('qvbsex', status)
  if (total /= 60) stop 1

contains

  ! Stops with the routine's message when its status is not 0.
  subroutine check(routine, status)
    character(len=*), intent(in) :: routine
    integer, intent(in) :: status
    integer :: found
    if (status /= 0) then
      call qvxmsg(routine, status, message, found)
      print '(a,a,i0,a,a)', routine, ' gave status ', status, ': ', trim(message)
      stop 1
    end if
  end subroutine check

end program adder_host_f
