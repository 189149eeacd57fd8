/*
 * qv.h - the C interface of the qv run-time library.
 *
 * Calling style, shared by every routine:
 *   - every argument is passed by address;
 *   - every character argument is a fixed-length buffer padded with blanks,
 *     never terminated by a zero byte; its length is passed by value after
 *     all other arguments, in the order of the character arguments;
 *   - no routine returns a value: the outcome is the integer status in the
 *     last ordinary argument, 0 for success, a numbered condition otherwise.
 *     A number can mean different things in different routines.
 *
 * Threads: every routine works on the calling thread's current runtime, the
 * state of units, stores, compiler and interpreter that the routines keep
 * between calls. A thread that never calls qvxrtu works on the process-wide
 * runtime, which every such thread shares: call it from one thread at a
 * time. A call that enters while another thread's call runs on the same
 * runtime does nothing and gives status 183 (see QV_STATUS_RUNTIME_BUSY).
 * A host that runs programs in several threads at once gives each thread
 * a runtime of its own (qvxrtn, qvxrtu, below). The library never prints,
 * logs or reads the environment.
 *
 * Fortran hosts: each routine is also exported with a trailing underscore
 * (qvbkis_), as gfortran calls it, with the hidden lengths as size_t; in
 * qv.dll also in upper case (QVBKIS), as Fortran compilers that upper-case
 * names without decoration call it.
 *
 * Calling convention: cdecl (the caller removes the arguments), stated by
 * QV_CALL on every routine; on Windows it is __cdecl, so a host compiled
 * with another default (/Gz, stdcall) still calls the routines correctly
 * through this header. For a host that declares the routines itself as
 * stdcall, qv.dll also exports a stdcall thunk of every routine under the
 * decorated names qvbkis@12 and QVBKIS@12 (_qvbkis@12 to the linker), and
 * libqv-stdcall.a binds the undecorated names to those thunks
 * (docs/host-interface.md, "Hosts that call stdcall").
 *
 * Status codes that several routines share:
 *   84   the store unit is not attached (every variable routine, qva2pk)
 *   85   the store file is damaged or could not be read while a name was
 *        looked up (a record unreadable, an impossible chain link): the
 *        name may exist, so nothing was created or changed (every variable
 *        routine, qva2pk)
 *   150  a record of a store file could not be written (disk full, file size
 *        limit), or a record that had to be updated could not be read
 *        first: the work of the routine is not on disk. Once changed
 *        records of a store failed to reach its file, the store is marked:
 *        every later write to it (set, declare, create, a program's
 *        assignment) gives 150 at once and changes nothing, reads still
 *        give what the store holds, and its mode-1 detach gives 150 and
 *        leaves the file exactly as the last mode-1 detach that gave 0
 *        left it
 *   153  the store's file is open read-only (opened with option 2 = 1): it is
 *        read as ever, and every write to it is refused at once, nothing
 *        changed (every variable routine that writes, qva2pk)
 *   163  the store was attached before this process was forked from the
 *        one that attached it: it is read as ever, but every variable
 *        routine that writes, qva2pk and the mode-1 and mode-2 detach
 *        (qvbkss) refuse it, nothing written or deleted
 *   154  the write would put a record further past the end of the store
 *        file than a store's layout can need (more than 16384 blank
 *        records, 4 MiB, before it), as a damaged header's far-away free
 *        slot or block base would make it: nothing was written or changed
 *   183  another thread is inside a call on the calling thread's current
 *        runtime (every routine but qvxrtn, qvxrtu, qvxrtd, and qvxmsg and
 *        qvxlex, which use no runtime): nothing was done and no argument but the
 *        status was written
 *
 * When records reach a store file: a changed record stays in memory until
 * the store's mode-1 detach, which commits them atomically (a crash leaves
 * the old store or the new, never a mix); more than 8 MiB of changed
 * records go out early, to the journal NAME-journal beside the store or
 * past its end, never over what the last commit left; switching the
 * current store, running a program and leaving a block write nothing.
 */
#ifndef QV_H
#define QV_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The calling convention of every routine: cdecl. */
#ifdef _WIN32
#define QV_CALL __cdecl
#else
#define QV_CALL
#endif

typedef int32_t qv_int;  /* units, modes, statuses, counts, integer values */
typedef float qv_real;   /* the 4-byte reals of qvbklr and qvbksr */
typedef size_t qv_len;   /* length of a character argument, passed by value after all other arguments */

#define QV_STATUS_WRITE_FAILED 150
#define QV_STATUS_ATTACHED_ELSEWHERE 160
#define QV_STATUS_SAME_FILE 161
#define QV_STATUS_RUNTIME_BUSY 183
#define QV_STATUS_READ_ONLY_STORE 153
#define QV_STATUS_RECORD_TOO_FAR 154

/* ---- Files ------------------------------------------------------------
 * qvbkos opens a store file (256-byte records), qvboex an intermediate
 * program file (800-byte records), qvboqu a source program (text lines of
 * up to 80 columns; longer lines are cut, CR before LF is dropped).
 * The file name is the argument up to its last non-blank character.
 * opt1, the file's status: 0 open it if it exists, else create it;
 *   1 it must exist; 2 it must not exist (it is created);
 *   3 create it, or truncate it if it exists.
 * opt2, access: 0 read and write, 1 read only (a source is always read).
 * Status: 0 open; 59 the unit is not 1 to 2147483647 or already has a file
 *   open; 22 an invalid option, an all-blank name or a name holding a NUL
 *   byte, or a device, pipe or socket, not a disk file (such as /dev/null
 *   or a FIFO, refused without waiting); otherwise the system's error number of the failing call, the
 *   same on every system (Linux's errno numbers; Windows errors are mapped
 *   onto them): 2 no such file, 13 permission denied, 17 exists, 20 a part
 *   of the path is a file, 21 is a directory, 22 not a disk file, 36 a name
 *   or part of it too long, ... (the table in docs/host-interface.md). On
 *   Windows names are UTF-8 (or, when not valid UTF-8, the ANSI code page)
 *   and may be longer than 259 characters.
 */
void QV_CALL qvbkos(const qv_int *unit, const char *file, const qv_int *opt1, const qv_int *opt2, qv_int *status, qv_len file_len);
void QV_CALL qvboex(const qv_int *unit, const char *file, const qv_int *opt1, const qv_int *opt2, qv_int *status, qv_len file_len);
void QV_CALL qvboqu(const qv_int *unit, const char *file, const qv_int *opt1, const qv_int *opt2, qv_int *status, qv_len file_len);

/* qvbsex closes the intermediate file, qvbsqu the source file.
 * mode 1 keeps the file, mode 2 deletes it.
 * Status: 0; 62 closing failed (no file open on the unit); 77 mode not 1 or 2
 *   (nothing is closed). */
void QV_CALL qvbsex(const qv_int *unit, const qv_int *mode, qv_int *status);
void QV_CALL qvbsqu(const qv_int *unit, const qv_int *mode, qv_int *status);

/* ---- Stores -----------------------------------------------------------
 * qvbkis attaches the store file open on the unit and makes it current:
 *   mode 1 a new, empty store; mode 2 an existing store (header from disk).
 * Either mode takes an exclusive, advisory lock on the store file, held
 * until the store is detached: one writer per store file.
 * Status: 0; 75 mode not 1 or 2; 76 mode 2 and the file holds no readable,
 *   consistent store header, or one whose free slots, last entries or
 *   highest record lie past the records the file holds (nothing attached);
 *   79 the unit is already attached (a free position holds unit 0, so unit
 *   0 gives 79 too); 80 four stores are already attached; 160 the store
 *   file is attached elsewhere: on another unit, by another runtime of this
 *   process or by another process (nothing attached, the file untouched);
 *   162 the store file was renamed, removed or replaced since it was
 *   opened: its name no longer leads to the file open on the unit (nothing
 *   attached); 150 the journal an earlier detach left beside the store
 *   could not be read or finished (nothing attached, the journal kept);
 *   otherwise the system's error number when the lock cannot be taken.
 * Either mode first finishes (or, on a read-only file, reads through) a
 *   journal a crash left of an earlier mode-1 detach, and removes one that
 *   was never sealed. */
void QV_CALL qvbkis(const qv_int *unit, const qv_int *mode, qv_int *status);

/* qvbkss detaches the store on the unit and closes the unit.
 *   mode 1 commits: it writes the header and all pending data, syncs and
 *   keeps the file (the store is complete on disk afterwards), atomically:
 *   a crash at any moment leaves the old store or the new, never a mix;
 *   mode 2 deletes the file; mode 3 keeps the file as the last commit left
 *   it, writing nothing of what changed since.
 * Status: 0 (also for unit 0, which closes nothing); 77 mode not 1, 2 or 3
 *   (nothing done); 81 closing failed, e.g. no file open on the unit (the
 *   store is detached all the same); 150 (mode 1) a record or a sync could
 *   not be written, now or at an earlier write of the store's changed
 *   records (the file holds exactly the last commit's store); 153 (mode 1)
 *   a read-only store whose header would have to change (a store attached
 *   in mode 1, or one whose block level differs from its attach's); 163
 *   (modes 1 and 2) the store was attached before this process was forked
 *   (nothing written or deleted, the unit closed); 150, 153 and 163
 *   outrank 81, and the store is detached all the same. */
void QV_CALL qvbkss(const qv_int *unit, const qv_int *mode, qv_int *status);

/* ---- Variables --------------------------------------------------------
 * Every variable routine first makes the store on the unit current.
 * Names are 1 to 12 characters (a letter, then letters, digits or "_"),
 * compared case-sensitively; an element reference is NAME(digits). */

/* qvbkdh describes a variable: its dimension (0 for a scalar) and its type
 * code (3 integer, 4 real, 5 real with exponent, 6 double, 7 complex,
 * 8 character). The first 12 characters of name are the name; they are not
 * parsed, so an element reference such as A(3) is not found.
 * Status: 0; 84 unit not attached (dimension and type untouched); 1 no such
 *   name (dimension and type 0). */
void QV_CALL qvbkdh(const qv_int *unit, const char *name, qv_int *dimension, qv_int *type, qv_int *status, qv_len name_len);

/* qvbkdm declares an array NAME(dimension) of the given type code (3, 4, 6,
 * 7 or 8) at the current block level; every element holds its type's
 * undefined value (-2000000, -1e30, 9e29 for doubles, blanks). Only the
 * first 797 characters of text count. A refused declaration creates nothing.
 * Status: 0; 84; 10 type not 3, 4, 6, 7 or 8; 65 text is not NAME(digits);
 *   13 the dimension cannot be read; 19 the name exists; 3 the store's
 *   global region is full; 57 a dimension the store cannot hold back
 *   (above 32767, or 8192 to 8447); 150. */
void QV_CALL qvbkdm(const qv_int *unit, const char *text, const qv_int *type, qv_int *status, qv_len text_len);

/* qvbklc, qvbkli, qvbklr read a scalar or an element as characters, an
 * integer or a 4-byte real; type receives the variable's type code.
 * qvbklc writes exactly value_len characters: the 128 characters of the
 * variable cut or blank-padded, or blanks on any failure (on 84 the value
 * is untouched); its type is set only on 0 and 69.
 * qvbkli sets value 0 first and truncates toward zero; a complex gives its
 * real part. qvbkli and qvbklr set type 0 when the variable cannot be read.
 * Status: 0; 84; 65 not a valid reference; 13 unreadable index; 1 no such
 *   name; 5 a plain name names an array; 7 index below 1 or above the
 *   dimension (a scalar counts as dimension 1); 8 an element reference names
 *   a scalar; 9 the element holds its undefined value; 68 (qvbkli, qvbklr)
 *   a character variable; 69 (qvbklc) a numeric variable; 18 (qvbkli,
 *   qvbklr) the value is beyond the range limits (value 0, type set). */
void QV_CALL qvbklc(const qv_int *unit, const char *name, char *value, qv_int *type, qv_int *status, qv_len name_len, qv_len value_len);
void QV_CALL qvbkli(const qv_int *unit, const char *name, qv_int *value, qv_int *type, qv_int *status, qv_len name_len);
void QV_CALL qvbklr(const qv_int *unit, const char *name, qv_real *value, qv_int *type, qv_int *status, qv_len name_len);

/* qvbksc, qvbksi, qvbksr set a scalar or an element from characters (the
 * first 128 count), an integer or a 4-byte real. A number is converted to
 * the type of an existing variable (real to integer by truncation); a plain
 * name that does not exist becomes a scalar of the value's type at the
 * current block level. A refused assignment changes nothing.
 * Status: 0; 84; 65 not a valid reference; 13 unreadable index;
 *   3 the store's global region is full; 10, 17, 18 the number cannot be
 *   converted to the variable's type (17 double/complex, 18 range);
 *   26 characters to an array name, 27 to a numeric scalar, 28 to an
 *   element reference of a scalar, 29 to an element of a numeric array;
 *   42 a number to an array name, 43 to a character scalar, 44 to an
 *   element reference of a scalar, 45 to an element of a character array;
 *   49 index below 1 or above the dimension, or no such array; 150. */
void QV_CALL qvbksc(const qv_int *unit, const char *name, const char *value, qv_int *status, qv_len name_len, qv_len value_len);
void QV_CALL qvbksi(const qv_int *unit, const char *name, const qv_int *value, qv_int *status, qv_len name_len);
void QV_CALL qvbksr(const qv_int *unit, const char *name, const qv_real *value, qv_int *status, qv_len name_len);

/* ---- Programs ---------------------------------------------------------
 * qvs1p1 compiles the source program open on source_unit into the
 * intermediate file open on program_unit, from record 1 to the end record;
 * line_count receives the number of source lines read (on a failed
 * statement, up to its last line).
 * Status: 0 compiled; 14 faulty IF statement or condition; 16 faulty WHILE
 *   statement or condition (14 and 16 also for a comparison whose compiled
 *   operands do not fit the record); 18 faulty assignment; 20 a statement spans more
 *   than 5 non-blank lines; 21 the source ends inside a continued statement;
 *   29 the source ends inside a BEGIN, IF or WHILE; 30 a record could not be
 *   written (also: no intermediate file open on the unit); 31 END not
 *   closing a BEGIN; 32 ENDIF not closing an IF; 33 ENDDO not closing a
 *   WHILE; 34 a statement of no known kind; 35 a 22nd block open at once
 *   (BEGIN, IF and WHILE together; nothing is written for it); 36 faulty
 *   declaration; 42 reading the source failed other than at its end (also:
 *   no source open on the unit); 44 a statement other than a comment or a
 *   declaration before the first BEGIN; 45 the last statement is not END,
 *   or the source holds none; 161 the source and the intermediate file are
 *   one file (opened on both units; nothing is read or written). A failed
 *   compilation leaves the records written so far and no end record: do
 *   not run it. */
void QV_CALL qvs1p1(const qv_int *source_unit, const qv_int *program_unit, qv_int *line_count, qv_int *status);

/* qva2pk runs the compiled program on program_unit against the store on
 * store_unit, from the record after *record_counter (start with 0). It
 * returns with status 0 at each RUN command (the command text is in the
 * buffer, the counter holds the command's record) and at the end of the
 * program (the buffer is all blanks). Call it again with the counter
 * unchanged to continue after a command.
 * The buffer is written only within command_len: it is blanked whole at
 * every record and receives at most 128 characters.
 * Status, besides 84 and 150 and the statuses of the variable routines and
 * of declaring (1, 3, 5, 7, 8, 9, 10, 13, 17, 18, 19, 26 to 37, 42 to 49, 57):
 *   58   the record after the counter (or a jump's target) cannot be read:
 *        no such record, a number below 1, a counter that cannot advance;
 *   63   the record's tag is none the interpreter knows;
 *   56   the command text is longer than 128 characters or than the buffer
 *        (the buffer is left blank);
 *   12   an expression holds more than 100 pending values;
 *   14   a character variable or element inside an expression;
 *   15   a malformed expression: a byte that begins no item (the "%"
 *        value among others), an item cut short, an operator without
 *        enough operands, an empty expression;
 *   11   division by zero; 16 a double meets a complex; 18 also an
 *        integer sum or product beyond +-2000000000, a real one beyond
 *        +-1.7e38, and -2147483648 / -1;
 *   21   "<", "<=", ">", ">=" with a complex operand;
 *   22   a character comparison with an unknown operator;
 *   24   an operand or value without its closing ";";
 *   40   an assigned value names an array without index; 41 an element
 *        of a name that is not an array;
 *   50   a character operand compared with a number;
 *   51, 53  the left, right operand names an array without index;
 *   52, 54  the left, right operand is an element of a non-array;
 *   83   a 256th block open at once (the compiler allows far fewer);
 *   151  the call executed as many records as the limit set with qvxstp
 *        allows: the program is not finished, the counter is set so that
 *        the next call continues exactly where this one stopped.
 * On failure the counter names the failing record; records executed
 * before it keep their effects. */
void QV_CALL qva2pk(const qv_int *program_unit, const qv_int *store_unit, char *command, qv_int *record_counter, qv_int *status, qv_len command_len);

/* ---- Extensions -------------------------------------------------------
 * qvxstp sets how many records one call of qva2pk may execute before it
 * returns with status 151 (0, the default, means no limit), so that a host
 * can stop a program that runs away or run it in slices.
 * Status: 0; 152 the limit is negative (the old limit stays). */
void QV_CALL qvxstp(const qv_int *max_records, qv_int *status);

/* ---- Extensions: doubles, complex values, listing, status texts ---------
 * (Fortran hosts: the module in qv.f90 declares every routine of this
 * header with its argument types and intents, and the QV_STATUS_
 * constants as qv_status_... parameters.)
 *
 * Reading and setting follow the rules of qvbkli/qvbklr and qvbksi/qvbksr:
 * the same names and element references, the same creation of a plain name
 * that does not exist (as a scalar of the value's type: double for qvxsdb,
 * complex for qvxscx), the same conversion to an existing variable's type
 * and the same statuses.
 *
 * A complex value crosses the interface as two doubles, real part first
 * (double value[2]; a COMPLEX*16 in Fortran). The library keeps a complex
 * value as two 4-byte reals, so reading one is exact and setting one
 * rounds each part to the nearest real.
 *
 * qvxldb reads a numeric variable or element as a double, qvxlcx as a
 * complex; both exactly, for every numeric type: a complex read by qvxldb
 * gives its real part, any other type read by qvxlcx the imaginary part 0.
 * value is set 0 (both parts) first and is untouched on 84; type as for
 * qvbklr (0 when the variable cannot be read, untouched on 65).
 * Status: 0; 84; 85; 65; 13; 1; 5; 7; 8; 9; 68 a character variable.
 *   Never 18.
 *
 * qvxsdb sets a variable or element from a double: a double variable takes
 * it exactly, whatever its size (0.1 reads back as 0.1); a real or integer
 * one after the range checks of qvbksr (18), truncated for an integer;
 * a complex one refuses it with 17. qvxscx sets one from a complex of two
 * doubles: each part beyond +-1.7e38 gives 18 (checked once the store is
 * current, before the name is looked at); a complex variable takes both
 * parts, an integer or real one the real part (both parts within its
 * range), a double one refuses it with 17.
 * Status (both): those of qvbksi and qvbksr. */
void QV_CALL qvxldb(const qv_int *unit, const char *name, double *value, qv_int *type, qv_int *status, qv_len name_len);
void QV_CALL qvxsdb(const qv_int *unit, const char *name, const double *value, qv_int *status, qv_len name_len);
void QV_CALL qvxlcx(const qv_int *unit, const char *name, double *value, qv_int *type, qv_int *status, qv_len name_len);
void QV_CALL qvxscx(const qv_int *unit, const char *name, const double *value, qv_int *status, qv_len name_len);

/* qvxvar lists a store's variables: the one at position (from 1, in the
 * order names are searched: the store's global variables oldest first,
 * then those of the open blocks) gives its name (exactly name_len
 * characters, the 12 of the name cut or blank-padded), its dimension and
 * its type code as qvbkdh gives them. Call it with 1, 2, ... until 172.
 * Status: 0; 84 unit not attached (nothing set); 85; 172 no variable at
 *   that position (fewer variables, or a position below 1): name blank,
 *   dimension and type 0. */
void QV_CALL qvxvar(const qv_int *unit, const qv_int *position, char *name, qv_int *dimension, qv_int *type, qv_int *status, qv_len name_len);

/* qvxmsg writes the message for status of_status of a routine into
 * exactly message_len characters, cut or blank-padded (QV_MESSAGE_LENGTH
 * characters hold every message). routine is a routine's name as in this
 * header, in either case, with or without the trailing underscore, blanks
 * after it ignored. Status 0 is "success"; a failed open's system error
 * number gets the system's words for it, lower case as every message
 * ("no such file or directory").
 * Status: 0; 170 no routine has that name; 171 the routine reports no such
 *   status (the message is blank on both). */
void QV_CALL qvxmsg(const char *routine, const qv_int *of_status, char *message, qv_int *status, qv_len routine_len, qv_len message_len);

#define QV_MESSAGE_LENGTH 128
#define QV_STATUS_NOT_ATTACHED 84
#define QV_STATUS_STORE_DAMAGED 85
#define QV_STATUS_RECORD_LIMIT 151
#define QV_STATUS_NEGATIVE_LIMIT 152
#define QV_STATUS_UNKNOWN_ROUTINE 170
#define QV_STATUS_UNKNOWN_STATUS 171
#define QV_STATUS_NO_VARIABLE 172

/* ---- Runtimes ---------------------------------------------------------
 * A runtime holds everything the routines keep between calls: the units and
 * their files, the attached stores, the record limit, every cache. Besides
 * the process-wide runtime (handle 0) a host may make any number, one for
 * each thread that runs programs at the same time as others.
 *
 * qvxrtn makes a runtime, with no unit open, no store attached and no record
 * limit; handle receives its handle, a number above 0 that no other runtime
 * had before (0 on failure). It is current in no thread yet.
 * Status: 0; 184 no runtime could be made (out of memory or of handles). */
void QV_CALL qvxrtn(qv_int *handle, qv_int *status);

/* qvxrtu makes the runtime with the handle current in the calling thread:
 * every later routine called from this thread works on it. Handle 0 makes
 * the process-wide runtime current again. A runtime is current in one
 * thread at most; it is current nowhere again when its thread makes another
 * one current or ends. Units and stores stay open in a runtime that is
 * current nowhere, ready for the next thread that takes it.
 * Status: 0; 180 no runtime has the handle (never made, deleted, or below
 *   0); 181 the runtime is current in another thread. On failure the
 *   thread's current runtime stays as it was. */
void QV_CALL qvxrtu(const qv_int *handle, qv_int *status);

/* qvxrtd deletes the runtime with the handle: every file open on its units
 * is closed and kept, and nothing is written. A store still attached is
 * left as a mode-3 qvbkss leaves it: what earlier routines wrote stays,
 * what was pending is lost, so detach stores in mode 1 first to keep them
 * complete. The handle names no runtime afterwards.
 * Status: 0; 180 no runtime has the handle; 181 the runtime is current in a
 *   thread, the calling one included (make another runtime current there
 *   first); 182 handle 0: the process-wide runtime is never deleted. */
void QV_CALL qvxrtd(const qv_int *handle, qv_int *status);

/* qvxlin gives the source line of a record that the last qvs1p1 onto
 * program_unit wrote: the line (1-based) on which the record's statement
 * begins, its first non-blank line (a statement continued with "&" spans
 * several). A condition's jump record is the IF's or WHILE's, the jump back
 * at a loop's end the ENDDO's, the end record the last statement's. The
 * library keeps this table beside the intermediate file, whose records are
 * unchanged: it holds from the compilation, also a failed one (for the
 * records written until then), until the unit is closed or compiled onto
 * again, and it is not in the file, so a program file opened later has none.
 * Status: 0; 190 no compilation onto the file open on program_unit (or no
 *   file open there): line 0; 191 that compilation wrote no record of that
 *   number (below 1, beyond its last record, or a jump a failed
 *   compilation reserved and never wrote): line 0. */
void QV_CALL qvxlin(const qv_int *program_unit, const qv_int *record, qv_int *line, qv_int *status);

/* qvxrfp places a run-time failure: for the record a failed qva2pk stopped
 * at (its counter) and the status it gave (of_status), line receives the
 * record's line as qvxlin gives it, and first_column and last_column (1-based
 * bytes of that line, inclusive) the operator or operand the failure belongs
 * to: a division by zero (11) its one "/", a value out of range (18) its one
 * binary operator, or an assignment's value when it has none. The place is
 * found in the source file compiled (by the name it was opened by), read
 * again as it is now; where it leaves more than one choice, for other
 * statuses, or when the file cannot be read, the columns are 0 and 0. When
 * the place lies on a continuation line of the statement, line is that
 * line's.
 * Status: 0; 190 and 191 as qvxlin (line and columns 0). */
void QV_CALL qvxrfp(const qv_int *program_unit, const qv_int *record, const qv_int *of_status, qv_int *line,
                    qv_int *first_column, qv_int *last_column, qv_int *status);

/* qvxrec decodes record (from 1) of the intermediate file open on
 * program_unit, for a listing: kind (QV_RECORD_...), number (a jump's target,
 * a declaration's type code, 0 for other kinds), tag (the record's three tag
 * characters as written, "ZU:"), target (an assignment's target NAME or
 * NAME(index), a declaration's reference, a command's text; blank for other
 * kinds) and text: the record after its tag as one line, value texts item by
 * item in postfix order, each constant with its type, several items in
 * brackets, for example "I = [I 1:integer +]", "if A < 10:integer",
 * "declare real array X(3)", "jump to 7", "end of program"; and names: the
 * names the record refers to (its target, the variables and elements of its
 * values, a declared array), in record order, an element's without its
 * index, one blank between them ("A X" for "X(2) = A + 1"). Bytes of the
 * record stand in target, text and names as they are. A record no compiler writes
 * is told, not refused: an unknown tag is kind QV_RECORD_UNKNOWN with the
 * text "<not a record tag>", a value text that breaks off shows
 * "<no end mark>", "<item cut short: ...>" or "<no item: ...>". The four
 * character arguments are cut or blank-padded; QV_RECORD_TEXT_LENGTH
 * characters hold every text, QV_RECORD_LENGTH every target and every list
 * of names. On failure the
 * numbers are 0 and the texts blank.
 * Status: 0; 58 the record cannot be read (below 1, beyond the file's last
 *   whole record, no file open on program_unit, an input error, or no
 *   memory to decode it). Never 190: any intermediate file can be read,
 *   compiled in this process or not. */
#define QV_RECORD_LENGTH 800
#define QV_RECORD_TEXT_LENGTH 4096
#define QV_RECORD_UNKNOWN 0
#define QV_RECORD_DECLARATION 1
#define QV_RECORD_BLOCK_START 2
#define QV_RECORD_BLOCK_END 3
#define QV_RECORD_COMMAND 4
#define QV_RECORD_IF 5
#define QV_RECORD_WHILE 6
#define QV_RECORD_JUMP 7
#define QV_RECORD_ASSIGNMENT 8
#define QV_RECORD_GLOBAL_ASSIGNMENT 9
#define QV_RECORD_END 10
void QV_CALL qvxrec(const qv_int *program_unit, const qv_int *record, qv_int *kind, qv_int *number,
                    char *tag, char *target, char *text, char *names, qv_int *status,
                    qv_len tag_len, qv_len target_len, qv_len text_len, qv_len names_len);

/* qvxrfr tells why a qva2pk failed: for the record it stopped at (its
 * counter) and the status it gave (of_status), reason receives the reason as
 * the qv tool prints it after "error: ": the status's message with the name
 * or element at fault ("no variable of that name exists: K", "index 12
 * outside A(10)"), or for a value out of range the result or value that
 * passed the limits; the status's message alone where the record tells no
 * more. name receives the name at fault as it may stand in the source, blank
 * when no single name is. The record is read from the intermediate file
 * open on program_unit, the names looked up in the store attached on
 * store_unit as the failure left it. Both character arguments are cut or
 * blank-padded; QV_DIAGNOSTIC_LENGTH characters hold every reason. On
 * failure both are blank.
 * Status: 0; 58 as qvxrec. Never 190. */
void QV_CALL qvxrfr(const qv_int *program_unit, const qv_int *store_unit, const qv_int *record,
                    const qv_int *of_status, char *reason, char *name, qv_int *status,
                    qv_len reason_len, qv_len name_len);

/* ---- Diagnostics -------------------------------------------------------
 * Every qvs1p1 keeps, beside its line table and for as long as that table
 * holds, the list of its diagnostics: the errors (why it failed, at the
 * statement that caused it), the warnings about source that compiles but
 * almost certainly does not say what its writer meant (a successful
 * compilation has these too), and notes, each of which follows the error or
 * warning it belongs to (for example the IF left open that an error
 * reports). The warnings come first, in the order of their places, then
 * the error and its notes. The library prints none of them. */
/* Characters that hold every diagnostic's message, and every warning name. */
#define QV_DIAGNOSTIC_LENGTH 256
#define QV_DIAGNOSTIC_NAME_LENGTH 32
#define QV_SEVERITY_ERROR 1
#define QV_SEVERITY_WARNING 2
#define QV_SEVERITY_NOTE 3

/* qvxdgn: how many diagnostics (errors, warnings, notes) the last qvs1p1 onto
 * program_unit produced, a successful compile included (its warnings).
 * Status: 0; 190 no compilation onto the file open on program_unit (count 0). */
void QV_CALL qvxdgn(const qv_int *program_unit, qv_int *count, qv_int *status);

/* qvxdgi: the diagnostic at position (from 1, in the order the compiler found
 * them): line (1-based; 0 when it concerns no line), first and last column
 * (1-based bytes of the line, inclusive; 0 and 0 when it concerns no single
 * place on the line), severity (QV_SEVERITY_...), name: the warning's
 * stable name as the qv tool's -W option spells it without "-W" (for
 * example "tabs", "logical-operator"), blank for errors and notes; message:
 * the reason text, as the qv tool prints it after "error: " or "warning: "
 * (an error's ends in "(status N)", N the status qvs1p1 gave). Both
 * character arguments are cut or blank-padded; QV_DIAGNOSTIC_NAME_LENGTH
 * and QV_DIAGNOSTIC_LENGTH characters hold every name and message. On
 * failure the numbers are 0 and the texts blank.
 * Status: 0; 190 as qvxdgn; 192 (QV_STATUS_NO_DIAGNOSTIC) no diagnostic at
 *   that position (below 1 or beyond the count). */
void QV_CALL qvxdgi(const qv_int *program_unit, const qv_int *position, qv_int *line,
                    qv_int *first_column, qv_int *last_column, qv_int *severity,
                    char *name, char *message, qv_int *status,
                    qv_len name_len, qv_len message_len);
#define QV_STATUS_NO_DIAGNOSTIC 192

/* ---- Extensions: the lexical classes of a source ----------------------
 * qvxlex tells, for every byte of a source text, what the compiler takes
 * it for, so that an editor or a formatter reads programs by the
 * compiler's own rules. text is a whole source (lines ended by LF, a CR
 * before an LF belongs to the line end) or any part of one that begins a
 * statement; it is read as qvs1p1 reads a source: each line cut at 80
 * columns, lines whose last non-blank character is "&" joined to the
 * next, blank lines skipped, blanks outside apostrophes dropped and
 * letters folded before a statement is recognised by how it begins.
 * classes receives one class letter per byte of text (as far as both
 * lengths reach; positions of classes past the text become blanks). An
 * upper-case letter begins a token and the same letter in lower case
 * continues it, across dropped blanks and continued lines:
 *   K k  a keyword: BEGIN, END, ENDIF, ENDDO, RUN, a declaration's DIMI4,
 *        DIMR4, DIMR8, DIMCX or DIMCH, IF and the first THEN after its
 *        "(", WHILE and the first DO after its "(" (also inside a name
 *        or a character constant, where the compiler ends the condition)
 *   N n  a name          D d  a number      O o  an operator or comparison
 *   S s  a character literal, apostrophes and blanks in it included (an
 *        unclosed one to the end of its statement)
 *   C c  a comment, from its "#" or "*" to the end of its statement
 *   T t  a RUN command's text outside apostrophes
 *   P    "(", ")" or ","       X  any other byte (a tab, a byte above 127)
 *   &    the "&" that continues a line
 *   I    past column 80, never read
 *   (blank) a blank the compiler drops, a line end, a CR before LF.
 * Status: 0. */
void QV_CALL qvxlex(const char *text, char *classes, qv_int *status, qv_len text_len, qv_len classes_len);

#ifdef __cplusplus
}
#endif

#endif /* QV_H */
