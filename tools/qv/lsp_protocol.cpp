#include "lsp_protocol.h"

#include <cctype>
#include <charconv>
#include <vector>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <stdio.h>
#endif

namespace qvtool::lsp {
namespace {

constexpr std::size_t kHeaderLineLimit = 4096;
// No message of the protocol nests more than a few levels.
constexpr int kNestingLimit = 100;
constexpr std::string_view kLengthField = "content-length";

std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Whether no array or object of the JSON text lies deeper than limit: a
// deeper one would be parsed and freed by recursion as deep.
bool nesting_within(std::string_view body, int limit) {
  int depth = 0;
  bool in_string = false;
  for (std::size_t i = 0; i < body.size(); ++i) {
    const char c = body[i];
    if (in_string) {
      if (c == '\\') ++i;
      else if (c == '"') in_string = false;
    } else if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      if (++depth > limit) return false;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return true;
}

std::string trim(const std::string& s) {
  std::size_t a = 0, b = s.size();
  while (a < b && (s[a] == ' ' || s[a] == '\t')) ++a;
  while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t' || s[b - 1] == '\r')) --b;
  return s.substr(a, b - a);
}

}  // namespace

Transport::Transport(std::istream& in, std::ostream& out) : in_(in), out_(out) {
#ifdef _WIN32
  // The byte counts of Content-Length hold only without CR LF translation.
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
#endif
}

// Header lines up to an empty one; the body of the length they give.
Incoming Transport::read() {
  Incoming got;
  bool has_length = false;
  std::size_t length = 0;
  std::string problem;
  bool any_line = false;
  for (;;) {
    std::string line;
    bool too_long = false;
    int c;
    while ((c = in_.get()) != std::char_traits<char>::eof() && c != '\n') {
      if (line.size() < kHeaderLineLimit) line.push_back(static_cast<char>(c));
      else too_long = true;
    }
    if (c == std::char_traits<char>::eof() && line.empty()) {
      got.kind = Incoming::Kind::kEnd;
      return got;
    }
    line = trim(line);
    if (line.empty()) {
      if (!any_line) continue;  // stray line ends between messages
      break;
    }
    any_line = true;
    // The field is looked for anywhere on the line, so that after a body
    // cut short or run long the reader finds the next message's header in
    // what is left of it.
    const std::size_t field = lower(line).rfind(kLengthField);
    const std::size_t colon = field == std::string::npos ? std::string::npos : line.find(':', field);
    if (too_long || colon == std::string::npos || trim(line.substr(field + kLengthField.size(), colon - field - kLengthField.size())) != "") {
      if (line.find(':') == std::string::npos || too_long) problem = "a header line is not NAME: VALUE";
      continue;
    }
    const std::string value = trim(line.substr(colon + 1));
    std::size_t n = 0;
    const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
    if (ec != std::errc() || end != value.data() + value.size()) {
      problem = "Content-Length is not a number: " + value;
      has_length = false;
      continue;
    }
    length = n;
    has_length = true;
  }
  if (!has_length) {
    got.kind = Incoming::Kind::kBadHeader;
    got.error = problem.empty() ? "the header has no Content-Length" : problem;
    return got;
  }
  if (length > kBodyLimit) {
    in_.ignore(static_cast<std::streamsize>(length));
    got.kind = Incoming::Kind::kBadHeader;
    got.error = "a body of " + std::to_string(length) + " bytes is longer than the server takes";
    return got;
  }
  std::string body(length, '\0');
  in_.read(body.data(), static_cast<std::streamsize>(body.size()));
  if (static_cast<std::size_t>(in_.gcount()) != body.size()) {
    got.kind = Incoming::Kind::kEnd;
    return got;
  }
  if (!nesting_within(body, kNestingLimit)) {
    got.kind = Incoming::Kind::kBadBody;
    got.error = "the body nests arrays and objects deeper than " + std::to_string(kNestingLimit);
    return got;
  }
  got.message = Json::parse(body, nullptr, false);
  if (got.message.is_discarded()) {
    got.kind = Incoming::Kind::kBadBody;
    got.error = "the body is not JSON (or not as long as its Content-Length says)";
    return got;
  }
  got.kind = Incoming::Kind::kMessage;
  return got;
}

bool Transport::input_waiting() const { return in_.rdbuf()->in_avail() > 0; }

void Transport::write(const Json& message) {
  // Invalid UTF-8 from a document is replaced, never a reason to fail.
  const std::string body = message.dump(-1, ' ', false, Json::error_handler_t::replace);
  out_ << "Content-Length: " << body.size() << "\r\n\r\n" << body;
  out_.flush();
}

Json response(const Json& id, Json result) {
  return Json{{"jsonrpc", "2.0"}, {"id", id}, {"result", std::move(result)}};
}

Json error_response(const Json& id, int code, const std::string& message) {
  return Json{{"jsonrpc", "2.0"}, {"id", id}, {"error", {{"code", code}, {"message", message}}}};
}

Json notification(const std::string& method, Json params) {
  return Json{{"jsonrpc", "2.0"}, {"method", method}, {"params", std::move(params)}};
}

}  // namespace qvtool::lsp
