// The table of status messages, made from the rows of the status registry
// and keyed by the family of routines that give a status number one meaning.
#include "common/status_messages.h"

#include "common/system_errors.h"

namespace qv {
namespace {

using namespace families;

// The longest routine name: six characters.
constexpr std::size_t kRoutineNameLength = 6;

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
  for (const Routine& r : kRoutines)
    if (r.name == name) return r.family;
  return 0;
}

struct Message {
  unsigned families;
  Status status;
  std::string_view text;
};

// The registry's rows, in its order: the first row whose families include
// the routine's family and whose status matches gives the message.
#define QV_STATUS_ROW(name, number, routines, message) {routines, statuses::name, message},
#define QV_MESSAGE_ROW(name, routines, message) {routines, statuses::name, message},
constexpr Message kMessages[] = {QV_STATUS_REGISTRY(QV_STATUS_ROW, QV_MESSAGE_ROW)};
#undef QV_STATUS_ROW
#undef QV_MESSAGE_ROW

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
