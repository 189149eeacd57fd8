// The diagnostics list.

#include "diagnostics/diagnostic.h"

#include <algorithm>

namespace qv::diagnostics {

namespace {

constexpr std::string_view kCutMark = "...";

}  // namespace

void DiagnosticList::add(SourcePlace at, Severity severity, std::string_view name, std::string message) {
  add(at, at.column, severity, name, std::move(message));
}

void DiagnosticList::add(SourcePlace at, std::int32_t last_column, Severity severity, std::string_view name,
                         std::string message) {
  // A message of 300 characters keeps its first 253 and gains the mark, which makes exactly 256.
  if (message.size() > kMessageLength) {
    message.resize(kMessageLength - kCutMark.size());
    message += kCutMark;
  }
  Diagnostic d;
  d.line = at.line > 0 ? at.line : 0;
  // Without a line there is no column, and without a first column no last one. Columns 5 to 2
  // become 5 to 5, so a span never runs backwards.
  d.first_column = d.line > 0 && at.column > 0 ? at.column : 0;
  d.last_column = d.first_column == 0 ? 0 : std::max(d.first_column, last_column);
  d.severity = severity;
  d.name = std::string(name.substr(0, kNameLength));
  d.message = std::move(message);
  items_.push_back(std::move(d));
}

// The entries are copied and other keeps its own.
void DiagnosticList::append(const DiagnosticList& other) {
  items_.insert(items_.end(), other.items_.begin(), other.items_.end());
}

}  // namespace qv::diagnostics
