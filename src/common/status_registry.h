// The registry of every status the library gives: its number, its name,
// the routines that give it and its message for them. status.h makes the
// names constants (qv::statuses::kName), status_messages.cpp makes the rows
// the message table of qvxmsg (and through it of qv.hpp and the tool), and
// tests/common/status_registry_test.cpp checks qv.h's defines and comments,
// qv.hpp, the Fortran module and the Python package against it.
//
// Two kinds of row, in the order in which the message table is searched
// (the first row whose routines include the routine and whose number
// matches gives the message):
//   QV_STATUS(Name, number, routines, "message")  names a status
//   QV_MESSAGE(Name, routines, "message")         the words for the same
//                                                 status in other routines
// routines is a set of the families below. Two statuses are not in the
// rows: 0 is "success" for every routine, and a failed open reports the
// system's error number, in the system's words (system_errors.h).
#pragma once

namespace qv::families {

// Groups of routines that give a status number the same meaning.
enum Family : unsigned {
  // Each family owns one bit, so a registry row can name several families with | and
  // find_status_message tests a row with a single &. No family may be 0, because family_of returns
  // 0 for a name that is no routine. Open statuses take two steps: the rows are searched first, so
  // 22 and 59 get the registry's words even where the system uses the same number, and a positive
  // number without a row, such as 2, falls through to system_error::text. A negative one ends as
  // kUnknownStatus.
  kOpen = 1u << 0,           // qvbkos, qvboex, qvboqu
  // Kept apart from kDetach because both give 77 with different words: for a close the mode must
  // be 1 or 2, while a detach also accepts 3. With one shared bit, the row that comes first in the
  // registry would answer for both.
  kClose = 1u << 1,          // qvbsex, qvbsqu
  // Not part of kVariables, so the kWriteFailed row for those routines does not cover it. An
  // attach that reports 150 gets its own QV_MESSAGE row about the journal of the last detach.
  // Adding kAttach to the later QV_STATUS row would change nothing, since the first matching row
  // wins.
  kAttach = 1u << 2,         // qvbkis
  // Named in the rows for 150, 153 and 163 beside the writing families, since a detach can meet a
  // failed write, a read-only file or a forked store too. It is left out of 154, so that number
  // gives kUnknownStatus for a detach.
  kDetach = 1u << 3,         // qvbkss
  // Gets 1 (not found) from its own mention in that row, and 84, 85 and 150 through kVariables.
  // The rows about indexes, such as 7 and 13, do not include it.
  kDescribe = 1u << 4,       // qvbkdh
  // Separate from kWrite because 10 differs: for a declaration it is kBadDeclarationType, a type
  // code that is not accepted, and for a write it is kNotNumeric, a value that cannot be
  // converted. 65 is split the same way, since a declaration needs NAME(dimension) where a read or
  // write takes NAME or NAME(index).
  kDeclare = 1u << 5,        // qvbkdm
  // The mirror of the two numeric reading families: reading a numeric variable as text gives 69,
  // and reading a character variable as a number gives 68. What all reads have in common is
  // written once with kRead.
  kReadText = 1u << 6,       // qvbklc
  // The one reading family in the row for 18, so a value outside the range of the variable's type
  // has words here. For example, qvbkli with 18 finds kOutOfRange, while qvbklc with 18 finds no
  // row and gives kUnknownStatus.
  kReadNumber = 1u << 7,     // qvbkli, qvbklr
  // Shares the assignment mismatches 26 to 37 and 42 to 49 with kRun, so a host's write and a
  // program's assignment explain them in the same words. It is not in the rows for 1 and 5, which
  // belong to looking up a value rather than storing one.
  kWrite = 1u << 8,          // qvbksc, qvbksi, qvbksr, qvxsdb, qvxscx
  // Reuses numbers that mean something else when a program runs: 14 is a faulty IF here but a
  // character variable in arithmetic under kRun, and 42 is a failed read of the source here but a
  // number assigned to an array name there. These two bits must therefore stay distinct, and a row
  // with such a number must not name both.
  kCompile = 1u << 9,        // qvs1p1
  // Belongs to kStores, not to kVariables, so a row that holds for the variable routines and a
  // running program spells out kVariables | kRun. Where a number needs other words in a run, a
  // QV_MESSAGE row supplies them: 5 tells a reader to give NAME(index), but says of a run that an
  // array is used without an index.
  kRun = 1u << 10,           // qva2pk
  // Has one row of its own, 152 for a negative limit, and takes 183 through kOnRuntime. Reaching
  // the limit is reported by the run, so 151 is a kRun row and gives kUnknownStatus here.
  kRecordLimit = 1u << 11,   // qvxstp
  // Being in kVariables, a listing can report an unattached or damaged store and a failed write. A
  // position with no variable is 172, not 1, because the caller gives a position and no name is
  // looked up.
  kList = 1u << 12,          // qvxvar
  // The statuses of the message lookup itself, which find_status_message also returns. They can be
  // looked up in turn: routine qvxmsg with status 170 matches the kUnknownRoutine row and returns
  // kOk with its text. The family is outside kOnRuntime, so 183 has no words for it.
  kMessage = 1u << 13,       // qvxmsg
  // The three runtime families stay outside kOnRuntime, so none of them has a message for 183.
  // This one has the single row 184.
  kMakeRuntime = 1u << 14,   // qvxrtn
  // Shares 180 with kDeleteRuntime in one row, but 181 is worded separately for each: here it says
  // only that another thread has the runtime.
  kUseRuntime = 1u << 15,    // qvxrtu
  // Its QV_MESSAGE row for 181 adds the remedy of making another runtime current first, and covers
  // a runtime current in any thread, the caller's included. 182 is given here alone, as handle 0
  // can be chosen but not deleted.
  kDeleteRuntime = 1u << 16, // qvxrtd
  // Shares 190 with kDiagnostics, because both need a program compiled onto the unit's file. After
  // that they part: a record number that was not written is 191 here, and a diagnostic position
  // that does not exist is 192 there.
  kLineTable = 1u << 17,     // qvxlin, qvxrfp
  // Split from kLineTable so that each bad position gets its own words. Status 191 for qvxdgn
  // therefore gives kUnknownStatus, though qvxlin has a message for it.
  kDiagnostics = 1u << 18,   // qvxdgn, qvxdgi
  // Belongs to kRead and so shares the lookup, index and reference messages with the other reads,
  // and is named beside kReadNumber in the row for 68. Merging it into kReadNumber would make
  // qvxldb answer 18 with a range message that does not apply to it.
  kReadExact = 1u << 19,     // qvxldb, qvxlcx: every numeric value fits, so never 18
  // No row and no set below holds this bit, so 0 is the one status with a message for qvxlex; any
  // other number gives kUnknownStatus. The routine still needs a nonzero family, or its name would
  // be reported as kUnknownRoutine.
  kLexical = 1u << 20,       // qvxlex
  // Has its own words for 58: a run meets it by jumping outside the program or running past its
  // end, while here the caller asked for a record that is not there. This is the highest bit in
  // use, so a new family takes 1u << 22, and an unsigned of 32 bits has room up to 1u << 31.
  kProgramRecords = 1u << 21, // qvxrec, qvxrfr
};

// What the reading families share, so that a row for all reads need not list them. The value is 64
// + 128 + 524288 = 524480. Since the enumeration is based on unsigned, | yields a plain unsigned,
// which is why these sets are not of type Family. A new reading family must be added here, or it
// loses the messages for 1, 5, 7, 8, 9, 13 and 65.
inline constexpr unsigned kRead = kReadText | kReadNumber | kReadExact;
// The routines that work on the variables of an attached store; the rows for 84, 85 and 150 use
// it. It builds on kRead, so a family added there arrives here as well. Attaching, detaching and
// running are left out and have to be named beside it where a row applies to them.
inline constexpr unsigned kVariables = kDescribe | kDeclare | kRead | kWrite | kList;
// Adds attaching, detaching and running to the variable routines, and passes them on to
// kOnRuntime. Through that chain a family added to kRead also gets the message for 183 without a
// further change.
inline constexpr unsigned kStores = kAttach | kDetach | kVariables | kRun;
// The routines that work on the calling thread's current runtime.
inline constexpr unsigned kOnRuntime =
    kOpen | kClose | kStores | kCompile | kRecordLimit | kLineTable | kDiagnostics | kProgramRecords;

// One entry of the table that turns a routine's name into its family. family_of walks the entries
// in order and returns the family of the first equal name, so a name entered twice would keep its
// first family. Entries are written as {name, family} without field names, so the order of the two
// fields matters.
struct Routine {
  // Must be six lower-case characters without the Fortran underscore, because family_of brings the
  // asked name to that form before it compares. "QVBKOS_  " loses its blanks, then one underscore,
  // is six characters long, becomes "qvbkos" and finds kOpen. An entry in capitals or of another
  // length would never match.
  const char* name;
  // A single family bit, not a set. With two bits, the first row naming either family would
  // answer, which mixes meanings wherever the two give one number different words: kClose |
  // kDetach would explain 77 with the close text in both cases. A value of 0 would make a listed
  // routine look unknown.
  unsigned family;
};

// Every routine of qv.h and its family.
inline constexpr Routine kRoutines[] = {
    {"qvbkos", kOpen},       {"qvboex", kOpen},       {"qvboqu", kOpen},     {"qvbsex", kClose},
    {"qvbsqu", kClose},      {"qvbkis", kAttach},     {"qvbkss", kDetach},   {"qvbkdh", kDescribe},
    {"qvbkdm", kDeclare},    {"qvbklc", kReadText},   {"qvbkli", kReadNumber}, {"qvbklr", kReadNumber},
    {"qvbksc", kWrite},      {"qvbksi", kWrite},      {"qvbksr", kWrite},    {"qvs1p1", kCompile},
    {"qva2pk", kRun},        {"qvxstp", kRecordLimit}, {"qvxldb", kReadExact}, {"qvxsdb", kWrite},
    {"qvxlcx", kReadExact}, {"qvxscx", kWrite},      {"qvxvar", kList},     {"qvxmsg", kMessage},
    {"qvxrtn", kMakeRuntime}, {"qvxrtu", kUseRuntime}, {"qvxrtd", kDeleteRuntime},
    {"qvxlin", kLineTable},  {"qvxdgn", kDiagnostics}, {"qvxdgi", kDiagnostics}, {"qvxrfp", kLineTable},
    {"qvxrec", kProgramRecords}, {"qvxlex", kLexical}, {"qvxrfr", kProgramRecords},
};

}  // namespace qv::families

// clang-format off
#define QV_STATUS_REGISTRY(QV_STATUS, QV_MESSAGE)                                                              \
  /* Files. */                                                                                                 \
  QV_STATUS(kUnitRejected, 59, kOpen, "the unit is not 1 to 2147483647, or a file is already open on it")       \
  QV_STATUS(kInvalidOpen, 22, kOpen,                                                                          \
            "an open option is invalid, the file name is blank or holds a NUL byte, or the file is a device, "  \
            "pipe or socket, not a disk file")                                                                 \
  QV_STATUS(kCloseUnitFailed, 62, kClose, "no file is open on the unit")                                       \
  QV_STATUS(kBadCloseMode, 77, kClose, "the mode is not 1 (keep) or 2 (delete)")                               \
  /* Stores. */                                                                                                \
  QV_STATUS(kBadAttachMode, 75, kAttach, "the mode is not 1 (new store) or 2 (existing store)")                \
  QV_STATUS(kNoStoreHeader, 76, kAttach,                                                                       \
            "the file holds no readable, consistent store header, or one claiming more than the file holds")   \
  QV_STATUS(kAlreadyAttached, 79, kAttach, "the unit is already attached (unit 0 never can be)")               \
  QV_STATUS(kNoFreePosition, 80, kAttach, "four stores are already attached")                                  \
  /* The store file's lock (one writer per store file) is held on another unit of this process, by another    \
     runtime of it, or by another process. */                                                                  \
  QV_STATUS(kAttachedElsewhere, 160, kAttach,                                                                  \
            "the store file is attached elsewhere (on another unit or by another process)")                    \
  /* The name the store file was opened by leads elsewhere now. */                                             \
  QV_STATUS(kStoreMoved, 162, kAttach,                                                                         \
            "the store file was renamed, removed or replaced since it was opened (nothing attached)")          \
  QV_MESSAGE(kWriteFailed, kAttach,                                                                            \
             "the journal of the store's last detach could not be read or completed (nothing attached)")       \
  QV_STATUS(kBadDetachMode, 77, kDetach, "the mode is not 1 (keep), 2 (delete) or 3 (keep without writing)")   \
  QV_STATUS(kCloseFailed, 81, kDetach, "closing the store file failed (no file open on the unit)")             \
  /* Above every system error number, so that it never collides with the open status of a file routine. */    \
  QV_STATUS(kWriteFailed, 150, kDetach | kVariables | kRun,                                                                        \
            "a record of the store file could not be written or read back (disk full, file size limit); "      \
            "nothing more is written to it")                                                                   \
  QV_STATUS(kForkedStore, 163, kDeclare | kWrite | kRun | kDetach,                                             \
            "the store was attached before this process was forked: it takes no writes here")                  \
  QV_STATUS(kReadOnlyStore, 153, kDeclare | kWrite | kRun | kDetach,                                           \
            "the store's file is open read-only: nothing was changed")                                         \
  QV_STATUS(kRecordTooFar, 154, kDeclare | kWrite | kRun,                                                      \
            "the record would lie further past the end of the store file than a store can need "               \
            "(a damaged header)")                                                                              \
  QV_STATUS(kNotAttached, 84, kVariables | kRun, "the store unit is not attached")                             \
  QV_STATUS(kStoreDamaged, 85, kVariables | kRun,                                                              \
            "the store file is damaged or could not be read while a name was looked up; nothing was changed")  \
  /* Compiling. */                                                                                             \
  QV_STATUS(kFaultyIf, 14, kCompile, "faulty IF statement or condition")                                       \
  QV_STATUS(kFaultyWhile, 16, kCompile, "faulty WHILE statement or condition")                                 \
  QV_STATUS(kFaultyAssignment, 18, kCompile, "faulty assignment")                                              \
  QV_STATUS(kTooManyLines, 20, kCompile, "a statement spans more than 5 lines")                                \
  QV_STATUS(kUnfinishedStatement, 21, kCompile, "the source ends inside a continued statement")                \
  QV_STATUS(kBlockStillOpen, 29, kCompile, "the source ends while a BEGIN, IF or WHILE is still open")         \
  QV_STATUS(kRecordWriteFailed, 30, kCompile, "writing the intermediate file failed")                          \
  QV_STATUS(kEndOutsideBegin, 31, kCompile, "END without a matching BEGIN")                                    \
  QV_STATUS(kEndifOutsideIf, 32, kCompile, "ENDIF without a matching IF")                                      \
  QV_STATUS(kEnddoOutsideWhile, 33, kCompile, "ENDDO without a matching WHILE")                                \
  QV_STATUS(kUnknownStatement, 34, kCompile, "statement of no known kind")                                     \
  QV_STATUS(kNestingTooDeep, 35, kCompile, "more than 21 blocks (BEGIN, IF and WHILE together) open at once")   \
  QV_STATUS(kFaultyDeclaration, 36, kCompile, "faulty declaration")                                            \
  QV_STATUS(kSourceReadFailed, 42, kCompile, "reading the source failed")                                      \
  QV_STATUS(kStatementBeforeBegin, 44, kCompile, "only comments and declarations may come before the first BEGIN") \
  QV_STATUS(kNoFinalEnd, 45, kCompile, "the program does not end with END")                                    \
  QV_STATUS(kSourceIsProgram, 161, kCompile, "the source and the intermediate file are the same file")         \
  /* Variables, as the host routines and the running program meet them. */                                     \
  QV_STATUS(kNotFound, 1, kDescribe | kRead | kRun, "no variable of that name exists")                         \
  QV_STATUS(kGlobalRegionFull, 3, kDeclare | kWrite | kRun, "the store's global region is full")               \
  QV_STATUS(kNameIsArray, 5, kRead, "the name is an array: give an element as NAME(index)")                    \
  QV_MESSAGE(kNameIsArray, kRun, "an array is used without an index")                                          \
  QV_STATUS(kIndexOutside, 7, kRead | kRun, "the index is below 1 or beyond the array's dimension")            \
  QV_STATUS(kNameIsScalar, 8, kRead | kRun, "an index is given to a name that is not an array")                \
  QV_STATUS(kElementUndefined, 9, kRead | kRun, "the element has never been assigned")                         \
  QV_STATUS(kBadDeclarationType, 10, kDeclare,                                                                 \
            "the type is not 3 (integer), 4 (real), 6 (double), 7 (complex) or 8 (character)")                 \
  /* A type code outside 3..7 where a number is needed. */                                                     \
  QV_STATUS(kNotNumeric, 10, kWrite, "the value cannot be converted to the variable's type")                   \
  QV_MESSAGE(kNotNumeric, kRun, "a value of this type cannot take part in arithmetic or conversion")           \
  QV_STATUS(kBadIndex, 13, kDeclare | kRead | kWrite | kRun, "the index between the parentheses cannot be read") \
  QV_STATUS(kDoubleComplex, 17, kWrite | kRun, "a double cannot be converted to complex, nor complex to double") \
  QV_STATUS(kOutOfRange, 18, kReadNumber | kWrite, "the value lies outside the range of the variable's type")  \
  QV_MESSAGE(kOutOfRange, kRun,                                                                                \
             "a value lies outside the range limits (integers 2,000,000,000, reals 1.7e38)")                   \
  QV_STATUS(kAlreadyExists, 19, kDeclare | kRun, "a variable of that name already exists")                     \
  QV_STATUS(kBadTypeDigit, 20, kDeclare | kRun, "the declaration's type is not a digit")                       \
  QV_STATUS(kBadCount, 57, kDeclare | kRun, "the dimension is too large for the store (above 32767, or 8192 to 8447)") \
  QV_STATUS(kNotAReference, 65, kDeclare, "the text is not NAME(dimension)")                                   \
  QV_MESSAGE(kNotAReference, kRead | kWrite, "the name is not a valid reference: NAME or NAME(index)")         \
  QV_STATUS(kCharacterAsNumber, 68, kReadNumber | kReadExact, "the variable is of character type: read it as text")         \
  QV_STATUS(kNumberAsCharacter, 69, kReadText, "the variable is numeric: read it as a number")                 \
  /* The character mismatches, for a constant's, a variable's and an element's characters. */                  \
  QV_STATUS(kCharacterToArrayName, 26, kWrite | kRun, "a text cannot be assigned to an array without an index") \
  QV_STATUS(kCharacterVariableToArrayName, 30, kWrite | kRun, "a text cannot be assigned to an array without an index") \
  QV_STATUS(kCharacterElementToArrayName, 34, kWrite | kRun, "a text cannot be assigned to an array without an index") \
  QV_STATUS(kCharacterToNumericScalar, 27, kWrite | kRun, "a text cannot be assigned to a numeric variable")   \
  QV_STATUS(kCharacterVariableToNumericScalar, 31, kWrite | kRun, "a text cannot be assigned to a numeric variable") \
  QV_STATUS(kCharacterElementToNumericScalar, 35, kWrite | kRun, "a text cannot be assigned to a numeric variable") \
  QV_STATUS(kCharacterToScalarElement, 28, kWrite | kRun, "an index is given to a name that is not an array")  \
  QV_STATUS(kCharacterVariableToScalarElement, 32, kWrite | kRun, "an index is given to a name that is not an array") \
  QV_STATUS(kCharacterElementToScalarElement, 36, kWrite | kRun, "an index is given to a name that is not an array") \
  QV_STATUS(kCharacterToNumericElement, 29, kWrite | kRun,                                                     \
            "a text cannot be assigned to an element of a numeric array")                                      \
  QV_STATUS(kCharacterVariableToNumericElement, 33, kWrite | kRun,                                             \
            "a text cannot be assigned to an element of a numeric array")                                      \
  QV_STATUS(kCharacterElementToNumericElement, 37, kWrite | kRun,                                              \
            "a text cannot be assigned to an element of a numeric array")                                      \
  QV_STATUS(kNumberToArrayName, 42, kWrite | kRun, "a number cannot be assigned to an array without an index") \
  QV_STATUS(kNumberToCharacterScalar, 43, kWrite | kRun, "a number cannot be assigned to a character variable") \
  QV_STATUS(kNumberToScalarElement, 44, kWrite | kRun, "an index is given to a name that is not an array")     \
  QV_STATUS(kNumberToCharacterElement, 45, kWrite | kRun,                                                      \
            "a number cannot be assigned to an element of a character array")                                  \
  QV_STATUS(kOtherToArrayName, 46, kWrite | kRun, "this value cannot be assigned to an array without an index") \
  QV_STATUS(kOtherToScalarElement, 47, kWrite | kRun, "an index is given to a name that is not an array")      \
  QV_STATUS(kNoScalarForKind, 48, kWrite | kRun, "no variable can be created for a value of this kind")        \
  QV_STATUS(kNoSuchElement, 49, kWrite | kRun,                                                                 \
            "the index is below 1 or beyond the array's dimension, or the array does not exist")               \
  /* Running. */                                                                                               \
  QV_STATUS(kZeroDivisor, 11, kRun, "division by zero")                                                        \
  QV_STATUS(kStackFull, 12, kRun, "the expression needs more than 100 values at once")                         \
  QV_STATUS(kCharacterInExpression, 14, kRun, "a character variable cannot be used in arithmetic")             \
  QV_STATUS(kNotPostfixItem, 15, kRun, "a malformed expression (the value % among others)")                    \
  QV_STATUS(kDoubleMeetsComplex, 16, kRun, "a double and a complex value cannot be combined")                  \
  QV_STATUS(kComplexOrdering, 21, kRun, "complex values can only be compared with = or <>")                    \
  QV_STATUS(kBadTextComparison, 22, kRun, "unknown comparison operator")                                       \
  QV_STATUS(kNoPartEnd, 24, kRun, "the record's expression has no end mark")                                   \
  QV_STATUS(kValueNotScalar, 40, kRun, "an array is used as a value without an index")                         \
  QV_STATUS(kValueNotArray, 41, kRun, "an index is given to a name that is not an array")                      \
  QV_STATUS(kCharacterMeetsNumber, 50, kRun, "a text is compared with a number")                               \
  QV_STATUS(kLeftNotScalar, 51, kRun, "the left side of the comparison is an array without an index")          \
  QV_STATUS(kLeftNotArray, 52, kRun,                                                                           \
            "the left side of the comparison gives an index to a name that is not an array")                   \
  QV_STATUS(kRightNotScalar, 53, kRun, "the right side of the comparison is an array without an index")        \
  QV_STATUS(kRightNotArray, 54, kRun,                                                                          \
            "the right side of the comparison gives an index to a name that is not an array")                  \
  QV_STATUS(kCommandTooLong, 56, kRun, "the command is longer than the command buffer")                        \
  QV_STATUS(kBlocksTooDeep, 83, kRun, "more than 255 blocks open at once")                                     \
  QV_STATUS(kRecordUnreadable, 58, kRun,                                                                       \
            "the record cannot be read (a jump outside the program, or a run past its end)")                   \
  QV_STATUS(kUnknownTag, 63, kRun, "the record is no intermediate record")                                     \
  QV_MESSAGE(kRecordUnreadable, kProgramRecords,                                                               \
             "the record cannot be read (no such record in the file, or no file open on the unit)")            \
  /* Above every code a routine sets; calling again continues with the next record. */                         \
  QV_STATUS(kRecordLimitReached, 151, kRun, "the record limit was reached")                                    \
  QV_STATUS(kNegativeRecordLimit, 152, kRecordLimit, "the record limit is negative")                           \
  /* Listing and the words for statuses. */                                                                    \
  QV_STATUS(kNoVariableAtPosition, 172, kList, "the store holds no variable at that position")                 \
  QV_STATUS(kUnknownRoutine, 170, kMessage, "no routine of the library has that name")                         \
  QV_STATUS(kUnknownStatus, 171, kMessage, "the routine reports no such status")                               \
  /* Runtimes. Only the process-wide runtime can be shared by threads. */                                      \
  QV_STATUS(kRuntimeBusy, 183, kOnRuntime,                                                                     \
            "another thread is inside a call on this runtime (threads that chose none share the process-wide " \
            "one); nothing done")                                                                              \
  QV_STATUS(kNoSuchRuntime, 180, kUseRuntime | kDeleteRuntime,                                                 \
            "no runtime has this handle (never made, deleted, or below 0)")                                    \
  QV_STATUS(kRuntimeCurrent, 181, kUseRuntime, "the runtime is current in another thread")                     \
  QV_MESSAGE(kRuntimeCurrent, kDeleteRuntime,                                                                  \
             "the runtime is current in a thread (make another one current there first)")                      \
  QV_STATUS(kProcessRuntime, 182, kDeleteRuntime, "the process-wide runtime (handle 0) is never deleted")      \
  QV_STATUS(kNoRuntimeMade, 184, kMakeRuntime, "no runtime could be made (out of memory or of handles)")       \
  /* The line table and the diagnostics kept beside it. */                                                    \
  QV_STATUS(kNoLineTable, 190, kLineTable | kDiagnostics,                                                      \
            "no program was compiled onto the file open on the unit")                                          \
  QV_STATUS(kRecordNotCompiled, 191, kLineTable, "the compilation wrote no record of that number")             \
  QV_STATUS(kNoDiagnostic, 192, kDiagnostics, "the compilation gave no diagnostic at that position")

// The statuses that qv.h names with a QV_STATUS_ define (and qv.f90 with a
// qv_status_ parameter): QV_PUBLIC_STATUS(DEFINE_SUFFIX, Name).
#define QV_PUBLIC_STATUSES(QV_PUBLIC_STATUS)     \
  QV_PUBLIC_STATUS(WRITE_FAILED, kWriteFailed)             \
  QV_PUBLIC_STATUS(ATTACHED_ELSEWHERE, kAttachedElsewhere) \
  QV_PUBLIC_STATUS(SAME_FILE, kSourceIsProgram)            \
  QV_PUBLIC_STATUS(RUNTIME_BUSY, kRuntimeBusy)             \
  QV_PUBLIC_STATUS(READ_ONLY_STORE, kReadOnlyStore)        \
  QV_PUBLIC_STATUS(RECORD_TOO_FAR, kRecordTooFar)          \
  QV_PUBLIC_STATUS(NOT_ATTACHED, kNotAttached)             \
  QV_PUBLIC_STATUS(STORE_DAMAGED, kStoreDamaged)           \
  QV_PUBLIC_STATUS(RECORD_LIMIT, kRecordLimitReached)      \
  QV_PUBLIC_STATUS(NEGATIVE_LIMIT, kNegativeRecordLimit)   \
  QV_PUBLIC_STATUS(UNKNOWN_ROUTINE, kUnknownRoutine)       \
  QV_PUBLIC_STATUS(UNKNOWN_STATUS, kUnknownStatus)         \
  QV_PUBLIC_STATUS(NO_VARIABLE, kNoVariableAtPosition)    \
  QV_PUBLIC_STATUS(NO_DIAGNOSTIC, kNoDiagnostic)
// clang-format on
