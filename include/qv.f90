! qv.f90 - the Fortran interface of the qv run-time library.
!
! A Fortran host writes "use qv" and calls the routines as before
!     call qvbksi(unit, 'COUNT', value, status)
! but now the compiler knows every routine's arguments: their types and
! kinds, their intents and their number, so a wrong argument type, a
! missing status or a constant passed where the routine writes is a
! compile-time error instead of a fault at run time.
!
! The routines keep the library's calling style: every argument by
! address, the hidden length of each CHARACTER argument after all other
! arguments (as gfortran passes it), no function results. No BIND(C): the
! names called are the Fortran aliases with a trailing underscore.
!
! Kinds: integers are INTEGER(INT32) (the default integer of gfortran),
! qvbklr/qvbksr take REAL(REAL32), qvxldb/qvxsdb REAL(REAL64), and
! qvxlcx/qvxscx a COMPLEX(REAL64), which is two doubles, real part first.
!
! Compile this file with the host (gfortran -c qv.f90) and link -lqv.
module qv
  use, intrinsic :: iso_fortran_env, only: int32, real32, real64
  implicit none
  private :: int32, real32, real64

  ! Status codes that several routines share (see qv.h).
  integer(int32), parameter :: qv_status_not_attached = 84
  integer(int32), parameter :: qv_status_store_damaged = 85
  integer(int32), parameter :: qv_status_write_failed = 150
  integer(int32), parameter :: qv_status_record_limit = 151
  integer(int32), parameter :: qv_status_negative_limit = 152
  integer(int32), parameter :: qv_status_read_only_store = 153
  integer(int32), parameter :: qv_status_record_too_far = 154
  integer(int32), parameter :: qv_status_attached_elsewhere = 160
  integer(int32), parameter :: qv_status_same_file = 161
  integer(int32), parameter :: qv_status_unknown_routine = 170
  integer(int32), parameter :: qv_status_unknown_status = 171
  integer(int32), parameter :: qv_status_no_variable = 172
  integer(int32), parameter :: qv_status_runtime_busy = 183
  integer(int32), parameter :: qv_status_no_diagnostic = 192
  ! A message buffer of this length holds every message of qvxmsg.
  integer(int32), parameter :: qv_message_length = 128
  ! Buffers of these lengths hold every message and every name of qvxdgi.
  integer(int32), parameter :: qv_diagnostic_length = 256
  integer(int32), parameter :: qv_diagnostic_name_length = 32
  integer(int32), parameter :: qv_severity_error = 1
  integer(int32), parameter :: qv_severity_warning = 2
  integer(int32), parameter :: qv_severity_note = 3
  integer(int32), parameter :: qv_record_length = 800
  integer(int32), parameter :: qv_record_text_length = 4096
  integer(int32), parameter :: qv_record_unknown = 0
  integer(int32), parameter :: qv_record_declaration = 1
  integer(int32), parameter :: qv_record_block_start = 2
  integer(int32), parameter :: qv_record_block_end = 3
  integer(int32), parameter :: qv_record_command = 4
  integer(int32), parameter :: qv_record_if = 5
  integer(int32), parameter :: qv_record_while = 6
  integer(int32), parameter :: qv_record_jump = 7
  integer(int32), parameter :: qv_record_assignment = 8
  integer(int32), parameter :: qv_record_global_assignment = 9
  integer(int32), parameter :: qv_record_end = 10

  interface

    ! ---- Files ----
    subroutine qvbkos(unit, file, opt1, opt2, status)
      import :: int32
      integer(int32), intent(in) :: unit, opt1, opt2
      character(len=*), intent(in) :: file
      integer(int32), intent(out) :: status
    end subroutine qvbkos

    subroutine qvboex(unit, file, opt1, opt2, status)
      import :: int32
      integer(int32), intent(in) :: unit, opt1, opt2
      character(len=*), intent(in) :: file
      integer(int32), intent(out) :: status
    end subroutine qvboex

    subroutine qvboqu(unit, file, opt1, opt2, status)
      import :: int32
      integer(int32), intent(in) :: unit, opt1, opt2
      character(len=*), intent(in) :: file
      integer(int32), intent(out) :: status
    end subroutine qvboqu

    subroutine qvbsex(unit, mode, status)
      import :: int32
      integer(int32), intent(in) :: unit, mode
      integer(int32), intent(out) :: status
    end subroutine qvbsex

    subroutine qvbsqu(unit, mode, status)
      import :: int32
      integer(int32), intent(in) :: unit, mode
      integer(int32), intent(out) :: status
    end subroutine qvbsqu

    ! ---- Stores ----
    subroutine qvbkis(unit, mode, status)
      import :: int32
      integer(int32), intent(in) :: unit, mode
      integer(int32), intent(out) :: status
    end subroutine qvbkis

    subroutine qvbkss(unit, mode, status)
      import :: int32
      integer(int32), intent(in) :: unit, mode
      integer(int32), intent(out) :: status
    end subroutine qvbkss

    ! ---- Variables ----
    subroutine qvbkdh(unit, name, dimension, type, status)
      import :: int32
      integer(int32), intent(in) :: unit
      character(len=*), intent(in) :: name
      integer(int32), intent(out) :: dimension, type, status
    end subroutine qvbkdh

    subroutine qvbkdm(unit, text, type, status)
      import :: int32
      integer(int32), intent(in) :: unit, type
      character(len=*), intent(in) :: text
      integer(int32), intent(out) :: status
    end subroutine qvbkdm

    subroutine qvbklc(unit, name, value, type, status)
      import :: int32
      integer(int32), intent(in) :: unit
      character(len=*), intent(in) :: name
      character(len=*), intent(out) :: value
      integer(int32), intent(out) :: type, status
    end subroutine qvbklc

    subroutine qvbkli(unit, name, value, type, status)
      import :: int32
      integer(int32), intent(in) :: unit
      character(len=*), intent(in) :: name
      integer(int32), intent(out) :: value, type, status
    end subroutine qvbkli

    subroutine qvbklr(unit, name, value, type, status)
      import :: int32, real32
      integer(int32), intent(in) :: unit
      character(len=*), intent(in) :: name
      real(real32), intent(out) :: value
      integer(int32), intent(out) :: type, status
    end subroutine qvbklr

    subroutine qvbksc(unit, name, value, status)
      import :: int32
      integer(int32), intent(in) :: unit
      character(len=*), intent(in) :: name, value
      integer(int32), intent(out) :: status
    end subroutine qvbksc

    subroutine qvbksi(unit, name, value, status)
      import :: int32
      integer(int32), intent(in) :: unit, value
      character(len=*), intent(in) :: name
      integer(int32), intent(out) :: status
    end subroutine qvbksi

    subroutine qvbksr(unit, name, value, status)
      import :: int32, real32
      integer(int32), intent(in) :: unit
      character(len=*), intent(in) :: name
      real(real32), intent(in) :: value
      integer(int32), intent(out) :: status
    end subroutine qvbksr

    ! ---- Programs ----
    subroutine qvs1p1(source_unit, program_unit, line_count, status)
      import :: int32
      integer(int32), intent(in) :: source_unit, program_unit
      integer(int32), intent(out) :: line_count, status
    end subroutine qvs1p1

    subroutine qva2pk(program_unit, store_unit, command, record_counter, status)
      import :: int32
      integer(int32), intent(in) :: program_unit, store_unit
      character(len=*), intent(out) :: command
      integer(int32), intent(inout) :: record_counter
      integer(int32), intent(out) :: status
    end subroutine qva2pk

    ! ---- Extensions ----
    subroutine qvxstp(max_records, status)
      import :: int32
      integer(int32), intent(in) :: max_records
      integer(int32), intent(out) :: status
    end subroutine qvxstp

    subroutine qvxldb(unit, name, value, type, status)
      import :: int32, real64
      integer(int32), intent(in) :: unit
      character(len=*), intent(in) :: name
      real(real64), intent(out) :: value
      integer(int32), intent(out) :: type, status
    end subroutine qvxldb

    subroutine qvxsdb(unit, name, value, status)
      import :: int32, real64
      integer(int32), intent(in) :: unit
      character(len=*), intent(in) :: name
      real(real64), intent(in) :: value
      integer(int32), intent(out) :: status
    end subroutine qvxsdb

    subroutine qvxlcx(unit, name, value, type, status)
      import :: int32, real64
      integer(int32), intent(in) :: unit
      character(len=*), intent(in) :: name
      complex(real64), intent(out) :: value
      integer(int32), intent(out) :: type, status
    end subroutine qvxlcx

    subroutine qvxscx(unit, name, value, status)
      import :: int32, real64
      integer(int32), intent(in) :: unit
      character(len=*), intent(in) :: name
      complex(real64), intent(in) :: value
      integer(int32), intent(out) :: status
    end subroutine qvxscx

    subroutine qvxvar(unit, position, name, dimension, type, status)
      import :: int32
      integer(int32), intent(in) :: unit, position
      character(len=*), intent(out) :: name
      integer(int32), intent(out) :: dimension, type, status
    end subroutine qvxvar

    subroutine qvxmsg(routine, of_status, message, status)
      import :: int32
      character(len=*), intent(in) :: routine
      integer(int32), intent(in) :: of_status
      character(len=*), intent(out) :: message
      integer(int32), intent(out) :: status
    end subroutine qvxmsg

    ! ---- Runtimes ----
    subroutine qvxrtn(handle, status)
      import :: int32
      integer(int32), intent(out) :: handle, status
    end subroutine qvxrtn

    subroutine qvxrtu(handle, status)
      import :: int32
      integer(int32), intent(in) :: handle
      integer(int32), intent(out) :: status
    end subroutine qvxrtu

    subroutine qvxrtd(handle, status)
      import :: int32
      integer(int32), intent(in) :: handle
      integer(int32), intent(out) :: status
    end subroutine qvxrtd

    ! ---- Records and source lines ----
    subroutine qvxlin(program_unit, record, line, status)
      import :: int32
      integer(int32), intent(in) :: program_unit, record
      integer(int32), intent(out) :: line, status
    end subroutine qvxlin

    subroutine qvxrfp(program_unit, record, of_status, line, first_column, last_column, status)
      import :: int32
      integer(int32), intent(in) :: program_unit, record, of_status
      integer(int32), intent(out) :: line, first_column, last_column, status
    end subroutine qvxrfp

    subroutine qvxrec(program_unit, record, kind, number, tag, target, text, names, status)
      import :: int32
      integer(int32), intent(in) :: program_unit, record
      integer(int32), intent(out) :: kind, number
      character(len=*), intent(out) :: tag, target, text, names
      integer(int32), intent(out) :: status
    end subroutine qvxrec

    subroutine qvxrfr(program_unit, store_unit, record, of_status, reason, name, status)
      import :: int32
      integer(int32), intent(in) :: program_unit, store_unit, record, of_status
      character(len=*), intent(out) :: reason, name
      integer(int32), intent(out) :: status
    end subroutine qvxrfr

    ! ---- Diagnostics ----
    subroutine qvxdgn(program_unit, count, status)
      import :: int32
      integer(int32), intent(in) :: program_unit
      integer(int32), intent(out) :: count, status
    end subroutine qvxdgn

    subroutine qvxdgi(program_unit, position, line, first_column, last_column, severity, name, message, status)
      import :: int32
      integer(int32), intent(in) :: program_unit, position
      integer(int32), intent(out) :: line, first_column, last_column, severity
      character(len=*), intent(out) :: name, message
      integer(int32), intent(out) :: status
    end subroutine qvxdgi

    ! ---- Lexical classes of a source ----
    subroutine qvxlex(text, classes, status)
      import :: int32
      character(len=*), intent(in) :: text
      character(len=*), intent(out) :: classes
      integer(int32), intent(out) :: status
    end subroutine qvxlex

  end interface

end module qv
