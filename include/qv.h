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
 * The library is not re-entrant and not thread-safe: call it from one thread
 * at a time. It never prints, logs or reads the environment.
 *
 * Fortran hosts: each routine is also exported with a trailing underscore
 * (qvbkis_), as gfortran calls it, with the hidden lengths as size_t.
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
 *        leaves the store's old header on disk
 *   153  the store's file is open read-only (qvbkos option 2 = 1): it is
 *        read as ever, and every write to it is refused at once, nothing
 *        changed (every variable routine that writes, qva2pk)
 *   154  the write would put a record further past the end of the store
 *        file than a store's layout can need (more than 16384 blank
 *        records, 4 MiB, before it), as a damaged header's far-away free
 *        slot or block base would make it: nothing was written or changed
 *
 * When records reach a store file: a changed record stays in memory until
 * the store's mode-1 detach (or until the store holds 8 MiB of changed
 * records, when they all go out); switching the current store, running a
 * program and leaving a block write nothing.
 */
#ifndef QV_H
#define QV_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef int32_t qv_int;  /* units, modes, statuses, counts, integer values */
typedef float qv_real;   /* the 4-byte reals of qvbklr and qvbksr */
typedef size_t qv_len;   /* length of a character argument, passed by value after all other arguments */

#define QV_STATUS_WRITE_FAILED 150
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
 *   byte; otherwise the system's error number of the failing call
 *   (2 no such file, 13 permission denied, 17 exists, 21 is a directory...).
 */
void qvbkos(const qv_int *unit, const char *file, const qv_int *opt1, const qv_int *opt2, qv_int *status, qv_len file_len);
void qvboex(const qv_int *unit, const char *file, const qv_int *opt1, const qv_int *opt2, qv_int *status, qv_len file_len);
void qvboqu(const qv_int *unit, const char *file, const qv_int *opt1, const qv_int *opt2, qv_int *status, qv_len file_len);

/* qvbsex closes the intermediate file, qvbsqu the source file.
 * mode 1 keeps the file, mode 2 deletes it.
 * Status: 0; 62 closing failed (no file open on the unit); 77 mode not 1 or 2
 *   (nothing is closed). */
void qvbsex(const qv_int *unit, const qv_int *mode, qv_int *status);
void qvbsqu(const qv_int *unit, const qv_int *mode, qv_int *status);

/* ---- Stores -----------------------------------------------------------
 * qvbkis attaches the store file open on the unit and makes it current:
 *   mode 1 a new, empty store; mode 2 an existing store (header from disk).
 * Status: 0; 75 mode not 1 or 2; 76 mode 2 and the file holds no readable,
 *   consistent store header (nothing attached); 79 the unit is already
 *   attached (a free position holds unit 0, so unit 0 gives 79 too);
 *   80 four stores are already attached. */
void qvbkis(const qv_int *unit, const qv_int *mode, qv_int *status);

/* qvbkss detaches the store on the unit and closes the unit.
 *   mode 1 writes the header and all pending data, syncs and keeps the file
 *   (the store is complete on disk afterwards); mode 2 deletes the file;
 *   mode 3 keeps the file without writing the header or pending data
 *   (what the store changed since its attach reaches the file only where
 *   more than 8 MiB of changed records had to go out earlier).
 * Status: 0 (also for unit 0, which closes nothing); 77 mode not 1, 2 or 3
 *   (nothing done); 81 closing failed, e.g. no file open on the unit (the
 *   store is detached all the same); 150 (mode 1) a record or the sync could
 *   not be written, now or at an earlier write of the store's changed
 *   records (the old header stays on disk); 153 (mode 1) a read-only
 *   store whose header would have to change (a store attached in mode 1,
 *   or one whose block level differs from its attach's); 150 and 153
 *   outrank 81, and the store is detached all the same. */
void qvbkss(const qv_int *unit, const qv_int *mode, qv_int *status);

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
void qvbkdh(const qv_int *unit, const char *name, qv_int *dimension, qv_int *type, qv_int *status, qv_len name_len);

/* qvbkdm declares an array NAME(dimension) of the given type code (3, 4, 6,
 * 7 or 8) at the current block level; every element holds its type's
 * undefined value (-2000000, -1e30, 9e29 for doubles, blanks). Only the
 * first 797 characters of text count. A refused declaration creates nothing.
 * Status: 0; 84; 10 type not 3, 4, 6, 7 or 8; 65 text is not NAME(digits);
 *   13 the dimension cannot be read; 19 the name exists; 3 the store's
 *   global region is full; 57 a dimension the store cannot hold back
 *   (above 32767, or 8192 to 8447); 150. */
void qvbkdm(const qv_int *unit, const char *text, const qv_int *type, qv_int *status, qv_len text_len);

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
void qvbklc(const qv_int *unit, const char *name, char *value, qv_int *type, qv_int *status, qv_len name_len, qv_len value_len);
void qvbkli(const qv_int *unit, const char *name, qv_int *value, qv_int *type, qv_int *status, qv_len name_len);
void qvbklr(const qv_int *unit, const char *name, qv_real *value, qv_int *type, qv_int *status, qv_len name_len);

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
void qvbksc(const qv_int *unit, const char *name, const char *value, qv_int *status, qv_len name_len, qv_len value_len);
void qvbksi(const qv_int *unit, const char *name, const qv_int *value, qv_int *status, qv_len name_len);
void qvbksr(const qv_int *unit, const char *name, const qv_real *value, qv_int *status, qv_len name_len);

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
 *   or the source holds none. A failed compilation leaves the records
 *   written so far and no end record: do not run it. */
void qvs1p1(const qv_int *source_unit, const qv_int *program_unit, qv_int *line_count, qv_int *status);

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
void qva2pk(const qv_int *program_unit, const qv_int *store_unit, char *command, qv_int *record_counter, qv_int *status, qv_len command_len);

/* ---- Extensions -------------------------------------------------------
 * qvxstp sets how many records one call of qva2pk may execute before it
 * returns with status 151 (0, the default, means no limit), so that a host
 * can stop a program that runs away or run it in slices.
 * Status: 0; 152 the limit is negative (the old limit stays). */
void qvxstp(const qv_int *max_records, qv_int *status);

#ifdef __cplusplus
}
#endif

#endif /* QV_H */
