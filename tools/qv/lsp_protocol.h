// The language server's transport: JSON-RPC 2.0 messages, each a body of
// Content-Length bytes after a header, on a byte stream. A broken header or
// body never ends the server: the reader says what was wrong and goes on
// at the next header it finds.
#pragma once

#include <cstddef>
#include <istream>
#include <optional>
#include <ostream>
#include <string>

#include <nlohmann/json.hpp>

namespace qvtool::lsp {

using Json = nlohmann::json;

// The protocol's error codes.
inline constexpr int kParseError = -32700;
inline constexpr int kInvalidRequest = -32600;
inline constexpr int kMethodNotFound = -32601;
inline constexpr int kInvalidParams = -32602;
inline constexpr int kInternalError = -32603;
inline constexpr int kServerNotInitialized = -32002;

// A body longer than this is refused (and skipped) unread: far more than
// any program, whose lines the compiler cuts at 80 columns.
inline constexpr std::size_t kBodyLimit = 64u << 20;

// What one read gave.
struct Incoming {
  enum class Kind { kMessage, kBadHeader, kBadBody, kEnd } kind = Kind::kEnd;
  Json message;       // kMessage: the parsed body
  std::string error;  // kBadHeader, kBadBody: what was wrong
};

class Transport {
 public:
  Transport(std::istream& in, std::ostream& out);
  // The next message, or why there was none; kEnd once the input ends.
  Incoming read();
  void write(const Json& message);
  // Whether input has arrived that read has not taken yet.
  bool input_waiting() const;

 private:
  std::istream& in_;
  std::ostream& out_;
};

// A response and an error response to the request id.
Json response(const Json& id, Json result);
Json error_response(const Json& id, int code, const std::string& message);
Json notification(const std::string& method, Json params);

}  // namespace qvtool::lsp
