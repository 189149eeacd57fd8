// The status messages that spell a limit spell the one the library keeps:
// each message against the constant of limits.h or of the value rules.
#include <gtest/gtest.h>

#include <string>

#include "common/limits.h"
#include "common/status.h"
#include "common/status_messages.h"
#include "values/typed_value.h"

namespace qv {
namespace {

std::string message_of(const char* routine, Status status) {
  std::string_view message;
  EXPECT_EQ(find_status_message(routine, status, message), kOk) << routine << " " << status;
  return std::string(message);
}

// 2000000000 as the messages write it: 2,000,000,000.
std::string with_thousands(std::int64_t n) {
  std::string digits = std::to_string(n), out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

TEST(StatusMessageLimits, EachMessageSpellsTheLimitTheLibraryKeeps) {
  // A count whose second byte is a blank reads back as another.
  const int blank_second_byte = ' ' << 8;
  struct Case {
    const char* routine;
    Status status;
    std::string limit;
  };
  const Case cases[] = {
      {"qvs1p1", statuses::kTooManyLines, std::to_string(limits::kStatementLinesMax)},
      {"qvs1p1", statuses::kNestingTooDeep, std::to_string(limits::kBlockStackCapacity)},
      {"qva2pk", statuses::kStackFull, std::to_string(limits::kEvaluationStackCapacity)},
      {"qva2pk", statuses::kBlocksTooDeep, std::to_string(limits::kBlockLevelMax)},
      {"qvbkdm", statuses::kBadCount, std::to_string(limits::kDimensionMax)},
      {"qvbkdm", statuses::kBadCount,
       std::to_string(blank_second_byte) + " to " + std::to_string(blank_second_byte + 0xFF)},
      {"qva2pk", statuses::kOutOfRange, with_thousands(values::kIntegerLimit)},
      {"qva2pk", statuses::kOutOfRange, "1.7e38"},
  };
  for (const Case& c : cases)
    EXPECT_NE(message_of(c.routine, c.status).find(c.limit), std::string::npos)
        << c.routine << " " << c.status << ": " << message_of(c.routine, c.status) << " lacks " << c.limit;
  // The real limit the message spells is the value rules' one.
  EXPECT_EQ(static_cast<float>(1.7e38), values::kRealLimit);
}

}  // namespace
}  // namespace qv
