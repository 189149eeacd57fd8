! A Fortran host of the extension routines through the module qv: doubles
! (REAL(REAL64)) and complex values (COMPLEX(REAL64)) read and set, a
! store listed, statuses in words, a compilation's diagnostics read. Each table row is one path: the status
! it gives and the value it leaves. Stops with 0 when every row holds.
!   host_values_test WORKDIR
program host_values_test
  use qv
  use, intrinsic :: iso_fortran_env, only: real32, real64
  implicit none

  type :: read_case
    character(len=16) :: name
    integer :: status, type
    complex(real64) :: value      ! qvxlcx; qvxldb gives its real part
  end type read_case

  type :: set_case
    character(len=16) :: name
    complex(real64) :: value      ! qvxsdb sets the real part
    integer :: status_double, status_complex
  end type set_case

  integer, parameter :: unit = 41, unattached = 49
  integer :: failures = 0
  character(len=4096) :: work

  call get_command_argument(1, work)
  call open_store()
  call reading()
  call setting()
  call listing()
  call messages()
  call diagnostics()
  call close_store()
  if (failures /= 0) then
    print '(i0,a)', failures, ' failures'
    stop 1
  end if

contains

  subroutine expect(ok, what, name)
    logical, intent(in) :: ok
    character(len=*), intent(in) :: what, name
    if (.not. ok) then
      print '(a,a,a,a)', 'failed: ', what, ' ', trim(name)
      failures = failures + 1
    end if
  end subroutine expect

  subroutine open_store()
    integer :: status
    call qvbkos(unit, trim(work) // '/values_f.qvs', 3, 0, status)
    call expect(status == 0, 'qvbkos', 'store')
    call qvbkis(unit, 1, status)
    call expect(status == 0, 'qvbkis', 'store')
    call qvbksi(unit, 'I', 7, status)
    call qvxsdb(unit, 'D', 0.1_real64, status)
    call expect(status == 0, 'qvxsdb creates D', 'D')
    call qvxscx(unit, 'Z', (1.5_real64, -2.0_real64), status)
    call expect(status == 0, 'qvxscx creates Z', 'Z')
    call qvbksc(unit, 'T', 'text', status)
    call qvbkdm(unit, 'AD(2)', 6, status)
    call expect(status == 0, 'qvbkdm AD', 'AD')
    call qvxsdb(unit, 'AD(1)', 0.1_real64, status)
  end subroutine open_store

  subroutine close_store()
    integer :: status
    call qvbkss(unit, 2, status)
    call expect(status == 0, 'qvbkss', 'store')
  end subroutine close_store

  subroutine reading()
    type(read_case), parameter :: rows(*) = [ &
        read_case('I', 0, 3, (7.0_real64, 0.0_real64)), &
        read_case('D', 0, 6, (0.1_real64, 0.0_real64)), &
        read_case('Z', 0, 7, (1.5_real64, -2.0_real64)), &
        read_case('AD(1)', 0, 6, (0.1_real64, 0.0_real64)), &
        read_case('AD(2)', 9, 0, (0.0_real64, 0.0_real64)), &
        read_case('AD(3)', 7, 0, (0.0_real64, 0.0_real64)), &
        read_case('AD', 5, 0, (0.0_real64, 0.0_real64)), &
        read_case('I(1)', 8, 0, (0.0_real64, 0.0_real64)), &
        read_case('T', 68, 0, (0.0_real64, 0.0_real64)), &
        read_case('NOPE', 1, 0, (0.0_real64, 0.0_real64))]
    integer :: i, status, vtype
    real(real64) :: value
    complex(real64) :: cx
    do i = 1, size(rows)
      call qvxldb(unit, trim(rows(i)%name), value, vtype, status)
      call expect(status == rows(i)%status, 'qvxldb status', rows(i)%name)
      call expect(value == real(rows(i)%value, real64) .and. vtype == rows(i)%type, 'qvxldb value', rows(i)%name)
      call qvxlcx(unit, trim(rows(i)%name), cx, vtype, status)
      call expect(status == rows(i)%status, 'qvxlcx status', rows(i)%name)
      call expect(cx == rows(i)%value .and. vtype == rows(i)%type, 'qvxlcx value', rows(i)%name)
    end do
    call qvxldb(unattached, 'D', value, vtype, status)
    call expect(status == qv_status_not_attached, 'qvxldb on a unit not attached', 'D')
  end subroutine reading

  subroutine setting()
    type(set_case), parameter :: rows(*) = [ &
        set_case('D', (0.1_real64, 0.0_real64), 0, 17), &
        set_case('DNEW', (1.0e300_real64, 0.0_real64), 0, 18), &
        set_case('I', (3.7_real64, 0.0_real64), 0, 0), &
        set_case('I', (3.0e9_real64, 0.0_real64), 18, 18), &
        set_case('Z', (1.0_real64, 0.0_real64), 17, 0), &
        set_case('Z', (1.0e39_real64, 0.0_real64), 17, 18), &
        set_case('AD(3)', (1.0_real64, 0.0_real64), 49, 49), &
        set_case('AD', (1.0_real64, 0.0_real64), 42, 42), &
        set_case('T', (1.0_real64, 0.0_real64), 43, 43), &
        set_case('1X', (1.0_real64, 0.0_real64), 65, 65)]
    integer :: i, status, vtype
    real(real64) :: value
    complex(real64) :: cx
    do i = 1, size(rows)
      call qvxsdb(unit, trim(rows(i)%name), real(rows(i)%value, real64), status)
      call expect(status == rows(i)%status_double, 'qvxsdb status', rows(i)%name)
      call qvxscx(unit, trim(rows(i)%name), rows(i)%value, status)
      call expect(status == rows(i)%status_complex, 'qvxscx status', rows(i)%name)
    end do
    ! What the sets left.
    call qvxldb(unit, 'D', value, vtype, status)
    call expect(status == 0 .and. value == 0.1_real64, 'D keeps 0.1 exactly', 'D')
    call qvxldb(unit, 'DNEW', value, vtype, status)
    call expect(status == 0 .and. value == 1.0e300_real64 .and. vtype == 6, 'a new double holds 1e300', 'DNEW')
    call qvxldb(unit, 'I', value, vtype, status)
    call expect(status == 0 .and. value == 3.0_real64, 'I truncated, unchanged by 3e9', 'I')
    call qvxlcx(unit, 'Z', cx, vtype, status)
    call expect(status == 0 .and. cx == (1.0_real64, 0.0_real64), 'Z from the complex set', 'Z')
    call qvxscx(unit, 'ZNEW', (0.1_real64, 0.2_real64), status)
    call qvxlcx(unit, 'ZNEW', cx, vtype, status)
    call expect(status == 0 .and. vtype == 7 .and. &
                cx == cmplx(real(0.1_real64, real32), real(0.2_real64, real32), real64), &
                'a new complex holds the reals nearest its parts', 'ZNEW')
    call qvxsdb(unattached, 'D', 1.0_real64, status)
    call expect(status == qv_status_not_attached, 'qvxsdb on a unit not attached', 'D')
  end subroutine setting

  subroutine listing()
    character(len=12), parameter :: names(*) = [character(len=12) :: 'I', 'D', 'Z', 'T', 'AD', 'DNEW', 'ZNEW']
    integer, parameter :: types(*) = [3, 6, 7, 8, 6, 6, 7]
    character(len=12) :: name
    integer :: position, dimension, vtype, status
    do position = 1, size(names)
      call qvxvar(unit, position, name, dimension, vtype, status)
      call expect(status == 0 .and. name == names(position) .and. vtype == types(position), 'qvxvar', names(position))
    end do
    call qvxvar(unit, size(names) + 1, name, dimension, vtype, status)
    call expect(status == qv_status_no_variable .and. name == ' ' .and. dimension == 0, 'qvxvar at the end', name)
    call qvxvar(unit, 5, name, dimension, vtype, status)
    call expect(dimension == 2, 'qvxvar gives the dimension', 'AD')
  end subroutine listing

  subroutine messages()
    character(len=qv_message_length) :: message
    character(len=8) :: cut
    integer :: status
    call qvxmsg('qvbksi', 42, message, status)
    call expect(status == 0 .and. message == 'a number cannot be assigned to an array without an index', &
                'qvxmsg', 'qvbksi')
    call qvxmsg('QVXSDB', 17, message, status)
    call expect(status == 0 .and. index(message, 'double') > 0, 'qvxmsg in capitals', 'QVXSDB')
    call qvxmsg('qvbksi', 42, cut, status)
    call expect(status == 0 .and. cut == 'a number', 'qvxmsg cut to the buffer', 'qvbksi')
    call qvxmsg('nosuch', 1, message, status)
    call expect(status == qv_status_unknown_routine .and. message == ' ', 'qvxmsg unknown routine', 'nosuch')
    call qvxmsg('qvbkis', 1234, message, status)
    call expect(status == qv_status_unknown_status .and. message == ' ', 'qvxmsg unknown status', 'qvbkis')
  end subroutine messages

  ! A compilation with a warning and an error, read through qvxdgn and qvxdgi.
  subroutine diagnostics()
    integer, parameter :: source = 42, program = 43
    character(len=qv_diagnostic_name_length) :: name
    character(len=qv_diagnostic_length) :: message
    integer :: status, lines, count, line, first, last, severity
    open(newunit=line, file=trim(work) // '/diag_f.src', status='replace', action='write')
    write(line, '(a)') 'BEGIN'
    write(line, '(a)') 'X = 1 2'
    write(line, '(a)') 'Y = '
    write(line, '(a)') 'END'
    close(line)
    call qvboqu(source, trim(work) // '/diag_f.src', 1, 0, status)
    call qvboex(program, trim(work) // '/diag_f.int', 3, 0, status)
    call qvs1p1(source, program, lines, status)
    call expect(status == 18, 'qvs1p1', 'diag_f.src')
    call qvxdgn(program, count, status)
    call expect(status == 0 .and. count == 2, 'qvxdgn', 'diag_f.src')
    call qvxdgi(program, 1, line, first, last, severity, name, message, status)
    call expect(status == 0 .and. line == 2 .and. first == 5 .and. last == 7 .and. &
                severity == qv_severity_warning .and. name == 'blank-in-number' .and. &
                message == 'blanks inside a number are removed: this is the one number 12', 'qvxdgi 1', 'warning')
    call qvxdgi(program, 2, line, first, last, severity, name, message, status)
    call expect(status == 0 .and. line == 3 .and. severity == qv_severity_error .and. name == ' ' .and. &
                message == "faulty assignment: nothing after '=' (status 18)", 'qvxdgi 2', 'error')
    call qvxdgi(program, 3, line, first, last, severity, name, message, status)
    call expect(status == qv_status_no_diagnostic .and. message == ' ', 'qvxdgi past the end', 'none')
    call qvbsqu(source, 1, status)
    call qvbsex(program, 1, status)
  end subroutine diagnostics

end program host_values_test
