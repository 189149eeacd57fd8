! A Fortran host with two runtimes: it compiles adder.qv in each, on the
! same unit numbers, and runs the two programs side by side, switching
! runtimes before every call; one adds 10 + 20 + 30, the other 1 + 2 + 3.
!   two_runtimes_f PROGRAM WORKDIR
! Prints the two totals and stops with 0 when they are 60 and 6 and the
! runtimes' handles behave.
program two_runtimes_f
  implicit none
  integer, parameter :: source_unit = 1, program_unit = 2, store_unit = 3
  integer, parameter :: must_exist = 1, replace = 3, read_write = 0, read_only = 1
  integer, parameter :: new_store = 1, keep = 1, remove = 2, process_wide = 0
  integer, parameter :: no_such_runtime = 180, current_here = 181
  integer :: rt(2), counter(2), next_x(2), step(2), total(2)
  integer :: status, lines, i, vtype, more
  logical :: done(2)
  character(len=4096) :: source, work
  character(len=128) :: command
  character(len=1) :: tag

  if (command_argument_count() /= 2) then
    print '(a)', 'usage: two_runtimes_f PROGRAM WORKDIR'
    stop 2
  end if
  call get_command_argument(1, source)
  call get_command_argument(2, work)

  step = [10, 1]
  do i = 1, 2
    call qvxrtn(rt(i), status)
    call check('qvxrtn', status, 0)
    call qvxrtu(rt(i), status)
    call check('qvxrtu', status, 0)
    write (tag, '(i1)') i
    call qvboqu(source_unit, trim(source), must_exist, read_only, status)
    call check('qvboqu', status, 0)
    call qvboex(program_unit, trim(work) // '/two_runtimes_' // tag // '.qvi', replace, read_write, status)
    call check('qvboex', status, 0)
    call qvs1p1(source_unit, program_unit, lines, status)
    call check('qvs1p1', status, 0)
    call qvbsqu(source_unit, keep, status)
    call qvbkos(store_unit, trim(work) // '/two_runtimes_' // tag // '.qvs', replace, read_write, status)
    call check('qvbkos', status, 0)
    call qvbkis(store_unit, new_store, status)
    call check('qvbkis', status, 0)
  end do
  ! A runtime current in this thread cannot be deleted.
  call qvxrtd(rt(2), status)
  call check('qvxrtd', status, current_here)

  counter = 0
  next_x = step
  total = 0
  done = .false.
  do while (.not. all(done))
    do i = 1, 2
      if (done(i)) cycle
      call qvxrtu(rt(i), status)
      call check('qvxrtu', status, 0)
      call qva2pk(program_unit, store_unit, command, counter(i), status)
      call check('qva2pk', status, 0)
      if (command == 'NEXT') then
        more = 0
        if (next_x(i) < 3 * step(i)) more = 1
        call qvbksi(store_unit, 'X', next_x(i), status)
        call check('qvbksi', status, 0)
        call qvbksi(store_unit, 'MORE', more, status)
        call check('qvbksi', status, 0)
        next_x(i) = next_x(i) + step(i)
      else if (command == 'REPORT') then
        call qvbkli(store_unit, 'TOTAL', total(i), vtype, status)
        call check('qvbkli', status, 0)
      else
        done(i) = .true.
      end if
    end do
  end do
  print '(a,i0,a,i0)', 'TOTALS = ', total(1), ' ', total(2)

  do i = 1, 2
    call qvxrtu(rt(i), status)
    call check('qvxrtu', status, 0)
    call qvbkss(store_unit, remove, status)
    call check('qvbkss', status, 0)
    call qvbsex(program_unit, remove, status)
    call check('qvbsex', status, 0)
  end do
  call qvxrtu(process_wide, status)
  call check('qvxrtu', status, 0)
  do i = 1, 2
    call qvxrtd(rt(i), status)
    call check('qvxrtd', status, 0)
  end do
  call qvxrtu(rt(1), status)
  call check('qvxrtu', status, no_such_runtime)
  if (total(1) /= 60 .or. total(2) /= 6) stop 1

contains

  subroutine check(routine, status, expected)
    character(len=*), intent(in) :: routine
    integer, intent(in) :: status, expected
    if (status /= expected) then
      print '(a,a,i0,a,i0)', routine, ' gave status ', status, ', not ', expected
      stop 1
    end if
  end subroutine check

end program two_runtimes_f
