// Every kind of warning a compilation gives, with its stable name: the name
// a diagnostic carries (qvxdgi) and the tool's -W option spells without
// "-W". One table, so that no host spells a name a second time.
#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace qv::diagnostics {

enum class Warning {
  kByteOrderMark,
  kCtrlZ,
  kCrLineEnds,
  kLongLines,
  kTabs,
  kNonAscii,
  kContinuedComment,
  kUnclosedQuote,
  kStrayCharacter,
  kBlankInNumber,
  kUnderflow,
  kLogicalOperator,
  kBlankInName,
  kKeywordInCondition,
  kConditionOperator,
  kCommandPrefix,
  kUnquotedCommand,
  kEmptyArray,
};

struct WarningRow {
  Warning warning;
  std::string_view name;
};

inline constexpr std::array kWarnings = {
    WarningRow{Warning::kByteOrderMark, "byte-order-mark"},
    WarningRow{Warning::kCtrlZ, "ctrl-z"},
    WarningRow{Warning::kCrLineEnds, "cr-line-ends"},
    WarningRow{Warning::kLongLines, "long-lines"},
    WarningRow{Warning::kTabs, "tabs"},
    WarningRow{Warning::kNonAscii, "non-ascii"},
    WarningRow{Warning::kContinuedComment, "continued-comment"},
    WarningRow{Warning::kUnclosedQuote, "unclosed-quote"},
    WarningRow{Warning::kStrayCharacter, "stray-character"},
    WarningRow{Warning::kBlankInNumber, "blank-in-number"},
    WarningRow{Warning::kUnderflow, "underflow"},
    WarningRow{Warning::kLogicalOperator, "logical-operator"},
    WarningRow{Warning::kBlankInName, "blank-in-name"},
    WarningRow{Warning::kKeywordInCondition, "keyword-in-condition"},
    WarningRow{Warning::kConditionOperator, "condition-operator"},
    WarningRow{Warning::kCommandPrefix, "command-prefix"},
    WarningRow{Warning::kUnquotedCommand, "unquoted-command"},
    WarningRow{Warning::kEmptyArray, "empty-array"},
};

constexpr std::string_view name_of(Warning w) {
  for (const WarningRow& row : kWarnings)
    if (row.warning == w) return row.name;
  return {};
}

// The warning of a name, as a host's option spells it.
constexpr std::optional<Warning> warning_named(std::string_view name) {
  for (const WarningRow& row : kWarnings)
    if (row.name == name) return row.warning;
  return std::nullopt;
}

}  // namespace qv::diagnostics
