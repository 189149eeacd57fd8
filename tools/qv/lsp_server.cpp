// qv lsp: a language server on standard input and output. Every document
// it is given is compiled through the C interface on each change, and what
// the compiler says is published as diagnostics; hover, completion, the
// outline, formatting and going to a name's first assignment read the
// document by the library's lexical classes.
#include <exception>
#include <fstream>
#include <iostream>
#include <algorithm>
#include <climits>
#include <cstdint>
#include <stdexcept>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "cli.h"
#include "commands.h"
#include "editor_compile.h"
#include "format.h"
#include "lsp_document.h"
#include "lsp_protocol.h"
#include "lsp_reference.h"
#include "store_reading.h"
#include "system_files.h"

#ifndef QV_TOOL_VERSION
#define QV_TOOL_VERSION "unknown"
#endif

namespace qvtool::lsp {
namespace {

constexpr const char* kConfigFile = "qv-lsp.json";
constexpr std::size_t kValueTextLimit = 300;  // characters of a store value shown in a hover

// The protocol's numbers.
constexpr int kSeverityError = 1, kSeverityWarning = 2, kSeverityInformation = 3;
constexpr int kSymbolNamespace = 3, kSymbolVariable = 13, kSymbolArray = 18, kSymbolObject = 19;
constexpr int kItemKeyword = 14, kItemSnippet = 15, kItemVariable = 6;
constexpr int kFullSync = 1;

// A document's text, and what the server made of it when it last looked:
// a text that changes again before the server gets to it is looked at once.
struct OpenDocument {
  std::string text;
  bool stale = true;  // doc and diagnostics are of an older text
  Document doc;
  std::vector<SourceDiagnostic> diagnostics;
};

int from_hex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The path of a file: URI ("" for another scheme).
std::string path_of_uri(const std::string& uri) {
  const std::string scheme = "file://";
  if (uri.rfind(scheme, 0) != 0) return "";
  std::string path;
  for (std::size_t i = scheme.size(); i < uri.size(); ++i) {
    if (uri[i] == '%' && i + 2 < uri.size() && from_hex(uri[i + 1]) >= 0 && from_hex(uri[i + 2]) >= 0) {
      path += static_cast<char>(from_hex(uri[i + 1]) * 16 + from_hex(uri[i + 2]));
      i += 2;
    } else {
      path += uri[i];
    }
  }
  // file:///C:/x on Windows names C:/x.
  if (path.size() > 2 && path[0] == '/' && path[2] == ':') path.erase(0, 1);
  return path;
}

std::string folder_of(const std::string& path) {
  const std::size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? "." : path.substr(0, slash);
}

bool is_absolute(const std::string& path) {
  return (!path.empty() && (path[0] == '/' || path[0] == '\\')) || (path.size() > 1 && path[1] == ':');
}

std::string type_words(int type, bool array, int dimension) {
  std::string s(type_word(type));
  if (array) s += " array of " + std::to_string(dimension) + (dimension == 1 ? " element" : " elements");
  return s;
}

std::string declared_type(const std::string& keyword) {
  static const std::map<std::string, std::string> kWords = {
      {"DIMI4", "integer"}, {"DIMR4", "real"}, {"DIMR8", "double"}, {"DIMCX", "complex"}, {"DIMCH", "character"}};
  const auto it = kWords.find(keyword);
  return it == kWords.end() ? "" : it->second;
}

class Server {
 public:
  explicit Server(Transport& io) : io_(io) {}

  // Reads and answers messages until exit or the end of the input; the
  // exit status the protocol asks for.
  int run() {
    for (;;) {
      Incoming in = io_.read();
      switch (in.kind) {
        case Incoming::Kind::kEnd:
          return shut_down_ ? kExitSuccess : kExitProgramError;
        case Incoming::Kind::kBadHeader:
          io_.write(error_response(nullptr, kInvalidRequest, in.error));
          continue;
        case Incoming::Kind::kBadBody:
          io_.write(error_response(nullptr, kParseError, in.error));
          continue;
        case Incoming::Kind::kMessage:
          break;
      }
      // A request is answered on the newest texts; changes are looked at
      // once no more input waits.
      if (in.message.is_object() && in.message.contains("id")) refresh();
      if (handle(in.message)) return shut_down_ ? kExitSuccess : kExitProgramError;
      if (!io_.input_waiting()) refresh();
    }
  }

 private:
  // One message; true at exit.
  bool handle(const Json& m) {
    if (!m.is_object() || m.value("jsonrpc", Json()) != "2.0" || !m.contains("method") || !m["method"].is_string()) {
      // A response from the client (to nothing the server asked) is dropped.
      if (m.is_object() && m.contains("id") && (m.contains("result") || m.contains("error"))) return false;
      io_.write(error_response(m.is_object() && m.contains("id") ? m["id"] : Json(), kInvalidRequest,
                               "not a JSON-RPC 2.0 request or notification"));
      return false;
    }
    const std::string method = m["method"];
    const bool request = m.contains("id");
    const Json id = request ? m["id"] : Json();
    const Json params = m.value("params", Json::object());
    if (method == "exit") return true;
    if (request && !initialized_ && method != "initialize") {
      io_.write(error_response(id, kServerNotInitialized, "the server is not initialized"));
      return false;
    }
    if (request && shut_down_) {
      io_.write(error_response(id, kInvalidRequest, "the server is shut down"));
      return false;
    }
    try {
      Json result;
      if (!dispatch(method, params, request, result)) {
        if (request) io_.write(error_response(id, kMethodNotFound, "no method " + method));
        return false;
      }
      if (request) io_.write(response(id, result));
    } catch (const Json::exception& e) {
      if (request) io_.write(error_response(id, kInvalidParams, std::string("invalid params: ") + e.what()));
    } catch (const std::invalid_argument& e) {
      if (request) io_.write(error_response(id, kInvalidParams, e.what()));
    } catch (const std::exception& e) {
      if (request) io_.write(error_response(id, kInternalError, e.what()));
    }
    return false;
  }

  // Whether the method is known; result receives a request's result.
  bool dispatch(const std::string& method, const Json& params, bool request, Json& result) {
    if (method == "initialize") {
      result = initialize(params);
    } else if (method == "initialized") {
    } else if (method == "shutdown") {
      shut_down_ = true;
      result = nullptr;
    } else if (method == "textDocument/didOpen") {
      const Json& d = params.at("textDocument");
      open(d.at("uri"), d.at("text"));
    } else if (method == "textDocument/didChange") {
      change(params);
    } else if (method == "textDocument/didSave") {
      const std::string uri = params.at("textDocument").at("uri");
      if (params.contains("text")) open(uri, params["text"]);
      else if (documents_.count(uri)) open(uri, documents_.at(uri).text);
    } else if (method == "textDocument/didClose") {
      const std::string uri = params.at("textDocument").at("uri");
      documents_.erase(uri);
      io_.write(notification("textDocument/publishDiagnostics", {{"uri", uri}, {"diagnostics", Json::array()}}));
    } else if (method == "textDocument/hover") {
      result = hover(params);
    } else if (method == "textDocument/completion") {
      result = completion(params);
    } else if (method == "textDocument/documentSymbol") {
      result = symbols(params);
    } else if (method == "textDocument/formatting") {
      result = formatting(params);
    } else if (method == "textDocument/definition") {
      result = definition(params);
    } else {
      // Notifications the server has no use for ($/cancelRequest, settings).
      return !request;
    }
    return true;
  }

  Json initialize(const Json& params) {
    initialized_ = true;
    const Json caps = params.value("capabilities", Json::object());
    const Json encodings = caps.value("general", Json::object()).value("positionEncodings", Json::array());
    for (const Json& e : encodings)
      if (e == "utf-8") utf8_ = true;
    snippets_ = caps.value("textDocument", Json::object())
                    .value("completion", Json::object())
                    .value("completionItem", Json::object())
                    .value("snippetSupport", false);
    const Json options = params.value("initializationOptions", Json::object());
    if (options.is_object() && options.contains("store") && options["store"].is_string()) store_ = options["store"];
    Json capabilities = {
        {"positionEncoding", utf8_ ? "utf-8" : "utf-16"},
        {"textDocumentSync", {{"openClose", true}, {"change", kFullSync}, {"save", {{"includeText", true}}}}},
        {"hoverProvider", true},
        {"completionProvider", Json::object()},
        {"documentSymbolProvider", true},
        {"documentFormattingProvider", true},
        {"definitionProvider", true},
    };
    return {{"capabilities", capabilities}, {"serverInfo", {{"name", "qv"}, {"version", QV_TOOL_VERSION}}}};
  }

  // ---- Documents and diagnostics ------------------------------------------

  void open(const std::string& uri, const std::string& text) {
    OpenDocument& d = documents_[uri];
    d.text = text;
    d.stale = true;
  }

  // Analyses and compiles every document whose text changed, and
  // publishes its diagnostics.
  void refresh() {
    for (auto& [uri, d] : documents_) {
      if (!d.stale) continue;
      d.doc = Document(d.text);
      d.diagnostics = compiler_.compile(d.text).diagnostics;
      d.stale = false;
      publish(uri, d);
    }
  }

  void change(const Json& params) {
    const std::string uri = params.at("textDocument").at("uri");
    std::string text = documents_.count(uri) ? documents_.at(uri).text : "";
    for (const Json& c : params.at("contentChanges")) {
      if (!c.contains("range")) {
        text = c.at("text");
        continue;
      }
      // A ranged change, though the server asks for whole texts.
      const Document before(text);
      const std::size_t from = offset_of(before, c["range"]["start"]);
      const std::size_t to = offset_of(before, c["range"]["end"]);
      if (from <= to && to <= text.size()) text.replace(from, to - from, c.at("text").get<std::string>());
    }
    open(uri, text);
  }

  std::size_t offset_of(const Document& doc, const Json& position) const {
    const Place p = place_of(doc, position);
    std::size_t offset = 0;
    for (int n = 0; n < p.line && static_cast<std::size_t>(n) < doc.line_count(); ++n) {
      offset += doc.line(static_cast<std::size_t>(n)).size();
      if (offset < doc.text().size() && doc.text()[offset] == '\r') ++offset;
      ++offset;
    }
    return std::min(doc.text().size(), offset + static_cast<std::size_t>(p.column));
  }

  // A position's line or character: an integer of the protocol's range.
  static int coordinate(const Json& position, const char* key) {
    const Json& v = position.at(key);
    if (!v.is_number_integer() || v.get<std::int64_t>() < 0 || v.get<std::int64_t>() > INT32_MAX)
      throw std::invalid_argument(std::string("invalid params: ") + key + " is no position");
    return static_cast<int>(v.get<std::int64_t>());
  }

  Place place_of(const Document& doc, const Json& position) const {
    Place p;
    p.line = coordinate(position, "line");
    const int character = coordinate(position, "character");
    const std::string_view line = doc.line(static_cast<std::size_t>(std::max(p.line, 0)));
    p.column = utf8_ ? std::min(character, static_cast<int>(line.size())) : byte_column(line, character);
    return p;
  }

  Json position_of(const Document& doc, int line, int column) const {
    const std::string_view text = doc.line(static_cast<std::size_t>(line));
    return {{"line", line}, {"character", utf8_ ? column : utf16_column(text, column)}};
  }

  Json range_of(const Document& doc, Place first, Place last) const {
    return {{"start", position_of(doc, first.line, first.column)},
            {"end", position_of(doc, last.line, last.column + 1)}};
  }

  Json range_of(const Document& doc, const SourceDiagnostic& d) const {
    const int lines = static_cast<int>(doc.line_count());
    const int line = std::clamp(d.line - 1, 0, std::max(lines - 1, 0));
    const int length = static_cast<int>(doc.line(static_cast<std::size_t>(line)).size());
    if (d.first_column <= 0) return range_of(doc, {line, 0}, {line, std::max(length - 1, 0)});
    const int first = d.first_column - 1;
    const int last = std::max(d.last_column - 1, first);
    return range_of(doc, {line, first}, {line, last});
  }

  void publish(const std::string& uri, const OpenDocument& d) {
    Json list = Json::array();
    for (const SourceDiagnostic& s : d.diagnostics) {
      const Json range = range_of(d.doc, s);
      if (s.severity == 3 && !list.empty()) {
        list.back()["relatedInformation"].push_back(
            {{"location", {{"uri", uri}, {"range", range}}}, {"message", s.message}});
        continue;
      }
      Json item = {{"range", range},
                   {"severity", s.severity == 1 ? kSeverityError : s.severity == 2 ? kSeverityWarning
                                                                                   : kSeverityInformation},
                   {"source", "qv"},
                   {"message", s.message}};
      if (!s.name.empty()) item["code"] = s.name;
      list.push_back(item);
    }
    io_.write(notification("textDocument/publishDiagnostics", {{"uri", uri}, {"diagnostics", list}}));
  }

  const OpenDocument& document(const Json& params) const {
    const std::string uri = params.at("textDocument").at("uri");
    const auto it = documents_.find(uri);
    if (it == documents_.end()) throw std::runtime_error("the document " + uri + " is not open");
    return it->second;
  }

  // ---- The configured store -----------------------------------------------

  // The store named by a qv-lsp.json beside the document, else by the
  // initialization options; "" when none. A relative name is taken from
  // the document's folder.
  std::string store_for(const std::string& uri) const {
    const std::string path = path_of_uri(uri);
    const std::string folder = folder_of(path);
    std::string store;
    FileInfo info;
    std::string reason;
    const std::string config_path = folder + "/" + kConfigFile;
    // Only a regular file is read: a FIFO of that name would never end.
    if (!path.empty() && file_info(config_path, info, reason) == FileOutcome::kDone && info.kind == FileKind::kRegular) {
      std::ifstream config(config_path, std::ios::binary);
      if (config) {
        const Json j = Json::parse(config, nullptr, false);
        if (j.is_object() && j.contains("store") && j["store"].is_string()) store = j["store"];
      }
    }
    if (store.empty()) store = store_;
    if (!store.empty() && !is_absolute(store) && !path.empty()) store = folder + "/" + store;
    return store;
  }

  // ---- Features -------------------------------------------------------------

  Json hover(const Json& params) {
    const OpenDocument& d = document(params);
    const Place at = place_of(d.doc, params.at("position"));
    std::vector<std::string> parts;
    Json range;
    for (const SourceDiagnostic& s : d.diagnostics) {
      if (s.severity == 3 || s.line - 1 != at.line) continue;
      if (s.first_column > 0 && (at.column < s.first_column - 1 || at.column > s.last_column - 1)) continue;
      std::string text = std::string(s.severity == 1 ? "**error**: " : "**warning**: ") + s.message;
      if (!s.name.empty()) {
        text += " `[-W" + s.name + "]`";
        const std::string why = warning_explanation(s.name);
        if (!why.empty()) text += "\n\n-W" + s.name + ": " + why;
      }
      parts.push_back(text);
      range = range_of(d.doc, s);
    }
    if (const TokenAt* t = d.doc.token_at(at)) {
      if (t->cls == 'K') {
        if (const StatementMeaning* m = meaning_of(t->folded)) parts.push_back("`" + m->form + "`: " + m->meaning);
      } else if (t->cls == 'N') {
        parts.push_back(variable_text(d, params.at("textDocument").at("uri"), t->folded));
      } else if (t->cls == 'O' && d.doc.is_assignment(*t)) {
        if (const StatementMeaning* m = meaning_of(t->folded)) parts.push_back("`" + m->form + "`: " + m->meaning);
      } else if (t->cls == 'C') {
        if (const StatementMeaning* m = meaning_of("#")) parts.push_back("`" + m->form + "`: " + m->meaning);
      }
      if (range.is_null()) range = range_of(d.doc, t->first, t->last);
    }
    if (parts.empty()) return nullptr;
    std::string value;
    for (const std::string& p : parts) value += (value.empty() ? "" : "\n\n---\n\n") + p;
    Json h = {{"contents", {{"kind", "markdown"}, {"value", value}}}};
    if (!range.is_null()) h["range"] = range;
    return h;
  }

  std::string variable_text(const OpenDocument& d, const std::string& uri, const std::string& name) {
    std::string text = "`" + name + "`: ";
    if (const NameMade* made = d.doc.first_made(name)) {
      const int line = made->token.first.line + 1;
      if (!made->declaration.empty()) {
        text += declared_type(made->declaration) + " array of " + std::to_string(made->dimension) + " elements, declared on line " +
                std::to_string(line);
      } else {
        const qv_int type = compiler_.value_type(made->value);
        text += (type != 0 ? std::string(type_word(type)) + " " : std::string()) + "scalar, first assigned on line " +
                std::to_string(line) + (made->global ? " (outside every block)" : "") +
                (type != 0 ? "" : "; it takes the type of the value first assigned");
      }
    } else {
      text += "neither assigned nor declared in this file";
    }
    const std::string store = store_for(uri);
    if (store.empty()) return text;
    const StoreReadResult read = read_store_file(store);
    if (!read.image) return text + "\n\nstore `" + store + "`: " + read.error;
    const StoredVariable* v = find_variable(*read.image, name);
    if (v == nullptr) return text + "\n\nnot in the store `" + store + "`";
    std::string value = values_text(*v);
    if (value.size() > kValueTextLimit) value = value.substr(0, kValueTextLimit) + " ...";
    return text + "\n\nin the store `" + store + "`: " + type_words(v->type, v->array, v->dimension) + ", `" + name +
           " = " + value + "`";
  }

  Json completion(const Json& params) {
    const OpenDocument& d = document(params);
    Json items = Json::array();
    struct Snippet {
      const char* label;
      const char* body;
      const char* plain;
      const char* detail;
    };
    static const Snippet kSnippets[] = {
        {"IF ... ENDIF", "IF (${1:I = 1}) THEN\n  $0\nENDIF", "IF () THEN\nENDIF", "run the body when the condition holds"},
        {"WHILE ... ENDDO", "WHILE (${1:I < 10}) DO\n  $0\nENDDO", "WHILE () DO\nENDDO",
         "run the body as long as the condition holds"},
        {"BEGIN ... END", "BEGIN\n$0\nEND", "BEGIN\nEND", "a block"},
        {"DIMI4", "DIMI4 ${1:NAME}(${2:10})", "DIMI4 ", "declare an integer array"},
        {"DIMR4", "DIMR4 ${1:NAME}(${2:10})", "DIMR4 ", "declare a real array"},
        {"DIMR8", "DIMR8 ${1:NAME}(${2:10})", "DIMR8 ", "declare a double array"},
        {"DIMCX", "DIMCX ${1:NAME}(${2:10})", "DIMCX ", "declare a complex array"},
        {"DIMCH", "DIMCH ${1:NAME}(${2:10})", "DIMCH ", "declare a character array"},
    };
    for (const Snippet& s : kSnippets) {
      Json item = {{"label", s.label}, {"kind", kItemSnippet}, {"detail", s.detail}};
      if (snippets_) item["insertTextFormat"] = 2, item["insertText"] = s.body;
      else item["insertText"] = s.plain;
      items.push_back(item);
    }
    for (const char* k : {"BEGIN", "END", "IF", "THEN", "ENDIF", "WHILE", "DO", "ENDDO", "RUN"}) {
      Json item = {{"label", k}, {"kind", kItemKeyword}};
      if (const StatementMeaning* m = meaning_of(k)) item["detail"] = m->meaning;
      items.push_back(item);
    }
    std::set<std::string> named;
    for (const NameMade& n : d.doc.names()) {
      if (!named.insert(n.name).second) continue;
      items.push_back({{"label", n.name},
                       {"kind", kItemVariable},
                       {"detail", n.declaration.empty() ? "assigned in this file" : declared_type(n.declaration) + " array"}});
    }
    const std::string store = store_for(params.at("textDocument").at("uri"));
    if (!store.empty()) {
      const StoreReadResult read = read_store_file(store);
      if (read.image) {
        for (const StoredVariable& v : read.image->variables) {
          if (!named.insert(v.name).second) continue;
          items.push_back({{"label", v.name},
                           {"kind", kItemVariable},
                           {"detail", type_words(v.type, v.array, v.dimension) + ", in the store"}});
        }
      }
    }
    return {{"isIncomplete", false}, {"items", items}};
  }

  Json name_symbol(const Document& doc, const NameMade& n) const {
    const Json r = range_of(doc, n.token.first, n.token.last);
    return {{"name", n.name},
            {"detail", n.declaration.empty() ? "scalar" : declared_type(n.declaration) + " array(" + std::to_string(n.dimension) + ")"},
            {"kind", n.declaration.empty() ? kSymbolVariable : kSymbolArray},
            {"range", r},
            {"selectionRange", r}};
  }

  Json block_symbol(const Document& doc, const Block& b) const {
    Json children = Json::array();
    for (const NameMade& n : b.names) children.push_back(name_symbol(doc, n));
    for (const Block& c : b.children) children.push_back(block_symbol(doc, c));
    return {{"name", b.title.empty() ? b.keyword : b.title},
            {"kind", b.keyword == "BEGIN" ? kSymbolNamespace : kSymbolObject},
            {"range", range_of(doc, b.opener.first, b.end)},
            {"selectionRange", range_of(doc, b.opener.first, b.opener.last)},
            {"children", children}};
  }

  Json symbols(const Json& params) {
    const OpenDocument& d = document(params);
    Json list = Json::array();
    for (const NameMade& n : d.doc.global_names()) list.push_back(name_symbol(d.doc, n));
    for (const Block& b : d.doc.blocks()) list.push_back(block_symbol(d.doc, b));
    return list;
  }

  Json formatting(const Json& params) {
    const OpenDocument& d = document(params);
    const std::string& text = d.doc.text();
    const std::string formatted = format_source(text);
    if (formatted == text) return Json::array();
    const TextCompilation before = compiler_.compile(text), after = compiler_.compile(formatted);
    if (before.status != after.status || before.lines != after.lines || before.program != after.program)
      throw std::runtime_error("the layout would change the compiled program; the document is left as it is");
    // The whole text, replaced: from its start to the place after its last byte.
    int end_line = 0;
    std::size_t last_break = std::string::npos;
    for (std::size_t i = 0; i < text.size(); ++i)
      if (text[i] == '\n') ++end_line, last_break = i;
    const std::string tail = text.substr(last_break == std::string::npos ? 0 : last_break + 1);
    const int end_character = utf8_ ? static_cast<int>(tail.size()) : utf16_column(tail, static_cast<int>(tail.size()));
    return Json::array({{{"range", {{"start", {{"line", 0}, {"character", 0}}},
                                    {"end", {{"line", end_line}, {"character", end_character}}}}},
                         {"newText", formatted}}});
  }

  Json definition(const Json& params) {
    const OpenDocument& d = document(params);
    const TokenAt* t = d.doc.token_at(place_of(d.doc, params.at("position")));
    if (t == nullptr || t->cls != 'N') return nullptr;
    const NameMade* made = d.doc.first_made(t->folded);
    if (made == nullptr) return nullptr;
    return {{"uri", params.at("textDocument").at("uri")}, {"range", range_of(d.doc, made->token.first, made->token.last)}};
  }

  Transport& io_;
  TextCompiler compiler_;
  std::map<std::string, OpenDocument> documents_;
  std::string store_;
  bool initialized_ = false;
  bool shut_down_ = false;
  bool utf8_ = false;
  bool snippets_ = false;
};

const char* const kLspHelp =
    "Usage: qv lsp\n"
    "A language server for editors, speaking the Language Server Protocol on standard input and\n"
    "output: diagnostics of every open program as it changes, hover (keywords, warnings,\n"
    "variables and their values in a store), completion, the outline of blocks, formatting\n"
    "(as qv fmt) and going to a name's first assignment. A store is named by the initialization\n"
    "option \"store\", or by {\"store\": \"FILE\"} in a file qv-lsp.json beside the program.\n"
    "See docs/editors.md for Vim, Neovim, Emacs and VS Code.\n";

}  // namespace
}  // namespace qvtool::lsp

namespace qvtool {

std::string lsp_help_text() { return lsp::kLspHelp; }

int lsp_command(const std::vector<std::string>& args) {
  Arguments a(args, {{"--stdio", false}});
  if (a.help()) {
    std::cout << lsp_help_text();
    return kExitSuccess;
  }
  a.expect_operands(0, 0, "");
  std::ios::sync_with_stdio(false);
  lsp::Transport io(std::cin, std::cout);
  lsp::Server server(io);
  return server.run();
}

}  // namespace qvtool
