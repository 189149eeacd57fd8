// The table of status messages, keyed by the family of routines that give a
// status number one meaning.
#include "common/status_messages.h"

#include "common/system_errors.h"

namespace qv {
namespace {

// Groups of routines that give a status number the same meaning.
enum Family : unsigned {
  kOpen = 1u << 0,           // qvbkos, qvboex, qvboqu
  kClose = 1u << 1,          // qvbsex, qvbsqu
  kAttach = 1u << 2,         // qvbkis
  kDetach = 1u << 3,         // qvbkss
  kDescribe = 1u << 4,       // qvbkdh
  kDeclare = 1u << 5,        // qvbkdm
  kReadText = 1u << 6,       // qvbklc
  kReadNumber = 1u << 7,     // qvbkli, qvbklr, qvxldb, qvxlcx
  kWrite = 1u << 8,          // qvbksc, qvbksi, qvbksr, qvxsdb, qvxscx
  kCompile = 1u << 9,        // qvs1p1
  kRun = 1u << 10,           // qva2pk
  kRecordLimit = 1u << 11,   // qvxstp
  kList = 1u << 12,          // qvxvar
  kMessage = 1u << 13,       // qvxmsg
  kMakeRuntime = 1u << 14,   // qvxrtn
  kUseRuntime = 1u << 15,    // qvxrtu
  kDeleteRuntime = 1u << 16, // qvxrtd
  kLineTable = 1u << 17,     // qvxlin
};

constexpr unsigned kRead = kReadText | kReadNumber;
constexpr unsigned kVariables = kDescribe | kDeclare | kRead | kWrite | kList;
constexpr unsigned kStores = kAttach | kDetach | kVariables | kRun;
// The routines that work on the calling thread's current runtime.
constexpr unsigned kOnRuntime = kOpen | kClose | kStores | kCompile | kRecordLimit | kLineTable;

// The longest routine name: six characters.
constexpr std::size_t kRoutineNameLength = 6;

struct Named {
  std::string_view name;
  unsigned family;
};

constexpr Named kRoutines[] = {
    {"qvbkos", kOpen},       {"qvboex", kOpen},       {"qvboqu", kOpen},     {"qvbsex", kClose},
    {"qvbsqu", kClose},      {"qvbkis", kAttach},     {"qvbkss", kDetach},   {"qvbkdh", kDescribe},
    {"qvbkdm", kDeclare},    {"qvbklc", kReadText},   {"qvbkli", kReadNumber}, {"qvbklr", kReadNumber},
    {"qvbksc", kWrite},      {"qvbksi", kWrite},      {"qvbksr", kWrite},    {"qvs1p1", kCompile},
    {"qva2pk", kRun},        {"qvxstp", kRecordLimit}, {"qvxldb", kReadNumber}, {"qvxsdb", kWrite},
    {"qvxlcx", kReadNumber}, {"qvxscx", kWrite},      {"qvxvar", kList},     {"qvxmsg", kMessage},
    {"qvxrtn", kMakeRuntime}, {"qvxrtu", kUseRuntime}, {"qvxrtd", kDeleteRuntime},
    {"qvxlin", kLineTable},
};

// The family of a routine name as find_status_message takes it; 0 for a name
// that is no routine.
unsigned family_of(std::string_view routine) {
  while (!routine.empty() && routine.back() == ' ') routine.remove_suffix(1);
  if (!routine.empty() && routine.back() == '_') routine.remove_suffix(1);
  if (routine.size() != kRoutineNameLength) return 0;
  char lower[kRoutineNameLength];
  for (std::size_t i = 0; i < routine.size(); ++i)
    lower[i] = routine[i] >= 'A' && routine[i] <= 'Z' ? static_cast<char>(routine[i] - 'A' + 'a') : routine[i];
  const std::string_view name(lower, sizeof lower);
  for (const Named& r : kRoutines)
    if (r.name == name) return r.family;
  return 0;
}

struct Message {
  unsigned families;
  Status status;
  std::string_view text;
};

// One row per meaning: the first row whose families include the routine's
// family and whose status matches gives the message.
constexpr Message kMessages[] = {
    // Files.
    {kOpen, 59, "the unit is not 1 to 2147483647, or a file is already open on it"},
    {kOpen, 22, "an open option is invalid, or the file name is blank or holds a NUL byte"},
    {kClose, 62, "no file is open on the unit"},
    {kClose, 77, "the mode is not 1 (keep) or 2 (delete)"},
    // Stores.
    {kAttach, 75, "the mode is not 1 (new store) or 2 (existing store)"},
    {kAttach, 76, "the file holds no readable, consistent store header, or one claiming more than the file holds"},
    {kAttach, 79, "the unit is already attached (unit 0 never can be)"},
    {kAttach, 80, "four stores are already attached"},
    {kAttach, kAttachedElsewhere, "the store file is attached elsewhere (on another unit or by another process)"},
    {kDetach, 77, "the mode is not 1 (keep), 2 (delete) or 3 (keep without writing)"},
    {kDetach, 81, "closing the store file failed (no file open on the unit)"},
    {kStores, 150,
     "a record of the store file could not be written or read back (disk full, file size limit); nothing more is written to it"},
    {kDeclare | kWrite | kRun | kDetach, kReadOnlyStore,
     "the store's file is open read-only: nothing was changed"},
    {kDeclare | kWrite | kRun, kRecordTooFar,
     "the record would lie further past the end of the store file than a store can need (a damaged header)"},
    {kVariables | kRun, 84, "the store unit is not attached"},
    {kVariables | kRun, 85,
     "the store file is damaged or could not be read while a name was looked up; nothing was changed"},
    // Compiling.
    {kCompile, 14, "faulty IF statement or condition"},
    {kCompile, 16, "faulty WHILE statement or condition"},
    {kCompile, 18, "faulty assignment"},
    {kCompile, 20, "a statement spans more than 5 lines"},
    {kCompile, 21, "the source ends inside a continued statement"},
    {kCompile, 29, "the source ends while a BEGIN, IF or WHILE is still open"},
    {kCompile, 30, "writing the intermediate file failed"},
    {kCompile, 31, "END without a matching BEGIN"},
    {kCompile, 32, "ENDIF without a matching IF"},
    {kCompile, 33, "ENDDO without a matching WHILE"},
    {kCompile, 34, "statement of no known kind"},
    {kCompile, 35, "more than 21 blocks (BEGIN, IF and WHILE together) open at once"},
    {kCompile, 36, "faulty declaration"},
    {kCompile, 42, "reading the source failed"},
    {kCompile, 44, "only comments and declarations may come before the first BEGIN"},
    {kCompile, 45, "the program does not end with END"},
    {kCompile, 161, "the source and the intermediate file are the same file"},
    // Variables, as the host routines and the running program meet them.
    {kDescribe | kRead | kRun, 1, "no variable of that name exists"},
    {kDeclare | kWrite | kRun, 3, "the store's global region is full"},
    {kRead, 5, "the name is an array: give an element as NAME(index)"},
    {kRun, 5, "an array is used without an index"},
    {kRead | kRun, 7, "the index is below 1 or beyond the array's dimension"},
    {kRead | kRun, 8, "an index is given to a name that is not an array"},
    {kRead | kRun, 9, "the element has never been assigned"},
    {kDeclare, 10, "the type is not 3 (integer), 4 (real), 6 (double), 7 (complex) or 8 (character)"},
    {kWrite, 10, "the value cannot be converted to the variable's type"},
    {kRun, 10, "a value of this type cannot take part in arithmetic or conversion"},
    {kDeclare | kRead | kWrite | kRun, 13, "the index between the parentheses cannot be read"},
    {kWrite | kRun, 17, "a double cannot be converted to complex, nor complex to double"},
    {kReadNumber | kWrite, 18, "the value lies outside the range of the variable's type"},
    {kRun, 18, "a value lies outside the range limits (integers 2,000,000,000, reals 1.7e38)"},
    {kDeclare | kRun, 19, "a variable of that name already exists"},
    {kDeclare | kRun, 20, "the declaration's type is not a digit"},
    {kDeclare | kRun, 57, "the dimension is too large for the store (above 32767, or 8192 to 8447)"},
    {kDeclare, 65, "the text is not NAME(dimension)"},
    {kRead | kWrite, 65, "the name is not a valid reference: NAME or NAME(index)"},
    {kReadNumber, 68, "the variable is of character type: read it as text"},
    {kReadText, 69, "the variable is numeric: read it as a number"},
    {kWrite | kRun, 26, "a text cannot be assigned to an array without an index"},
    {kWrite | kRun, 30, "a text cannot be assigned to an array without an index"},
    {kWrite | kRun, 34, "a text cannot be assigned to an array without an index"},
    {kWrite | kRun, 27, "a text cannot be assigned to a numeric variable"},
    {kWrite | kRun, 31, "a text cannot be assigned to a numeric variable"},
    {kWrite | kRun, 35, "a text cannot be assigned to a numeric variable"},
    {kWrite | kRun, 28, "an index is given to a name that is not an array"},
    {kWrite | kRun, 32, "an index is given to a name that is not an array"},
    {kWrite | kRun, 36, "an index is given to a name that is not an array"},
    {kWrite | kRun, 29, "a text cannot be assigned to an element of a numeric array"},
    {kWrite | kRun, 33, "a text cannot be assigned to an element of a numeric array"},
    {kWrite | kRun, 37, "a text cannot be assigned to an element of a numeric array"},
    {kWrite | kRun, 42, "a number cannot be assigned to an array without an index"},
    {kWrite | kRun, 43, "a number cannot be assigned to a character variable"},
    {kWrite | kRun, 44, "an index is given to a name that is not an array"},
    {kWrite | kRun, 45, "a number cannot be assigned to an element of a character array"},
    {kWrite | kRun, 46, "this value cannot be assigned to an array without an index"},
    {kWrite | kRun, 47, "an index is given to a name that is not an array"},
    {kWrite | kRun, 48, "no variable can be created for a value of this kind"},
    {kWrite | kRun, 49, "the index is below 1 or beyond the array's dimension, or the array does not exist"},
    // Running.
    {kRun, 11, "division by zero"},
    {kRun, 12, "the expression needs more than 100 values at once"},
    {kRun, 14, "a character variable cannot be used in arithmetic"},
    {kRun, 15, "a malformed expression (the value % among others)"},
    {kRun, 16, "a double and a complex value cannot be combined"},
    {kRun, 21, "complex values can only be compared with = or <>"},
    {kRun, 22, "unknown comparison operator"},
    {kRun, 24, "the record's expression has no end mark"},
    {kRun, 40, "an array is used as a value without an index"},
    {kRun, 41, "an index is given to a name that is not an array"},
    {kRun, 50, "a text is compared with a number"},
    {kRun, 51, "the left side of the comparison is an array without an index"},
    {kRun, 52, "the left side of the comparison gives an index to a name that is not an array"},
    {kRun, 53, "the right side of the comparison is an array without an index"},
    {kRun, 54, "the right side of the comparison gives an index to a name that is not an array"},
    {kRun, 56, "the command is longer than the command buffer"},
    {kRun, 83, "more than 255 blocks open at once"},
    {kRun, 58, "the record cannot be read (a jump outside the program, or a run past its end)"},
    {kRun, 63, "the record is no intermediate record"},
    {kRun, 151, "the record limit was reached"},
    {kRecordLimit, 152, "the record limit is negative"},
    // Listing and the words for statuses.
    {kList, kNoVariableAtPosition, "the store holds no variable at that position"},
    {kMessage, kUnknownRoutine, "no routine of the library has that name"},
    {kMessage, kUnknownStatus, "the routine reports no such status"},
    // Runtimes.
    {kOnRuntime, kRuntimeBusy,
     "another thread is inside a call on this runtime (threads that chose none share the process-wide one); "
     "nothing done"},
    {kUseRuntime | kDeleteRuntime, kNoSuchRuntime, "no runtime has this handle (never made, deleted, or below 0)"},
    {kUseRuntime, kRuntimeCurrent, "the runtime is current in another thread"},
    {kDeleteRuntime, kRuntimeCurrent, "the runtime is current in a thread (make another one current there first)"},
    {kDeleteRuntime, kProcessRuntime, "the process-wide runtime (handle 0) is never deleted"},
    {kMakeRuntime, kNoRuntimeMade, "no runtime could be made (out of memory or of handles)"},
    // The line table.
    {kLineTable, kNoLineTable, "no program was compiled onto the file open on the unit"},
    {kLineTable, kRecordNotCompiled, "the compilation wrote no record of that number"},
};

}  // namespace

Status find_status_message(std::string_view routine, Status status, std::string_view& message) {
  message = std::string_view();
  const unsigned family = family_of(routine);
  if (family == 0) return kUnknownRoutine;
  if (status == kOk) {
    message = "success";
    return kOk;
  }
  for (const Message& m : kMessages) {
    if ((m.families & family) != 0 && m.status == status) {
      message = m.text;
      return kOk;
    }
  }
  // A failed open reports the system's error number.
  if (family == kOpen && status > 0) {
    message = system_error::text(status);
    return message.empty() ? kUnknownStatus : kOk;
  }
  return kUnknownStatus;
}

}  // namespace qv
