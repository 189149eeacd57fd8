// The status registry against every other place that names a status: the
// message table made from it, qv.h's QV_STATUS_ defines and the statuses
// its comments list for each routine, qv.hpp's constants, the Fortran
// module's parameters, the Python package's constants, and the subsystem
// headers' constants.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "common/status.h"
#include "common/status_messages.h"
#include "qv.hpp"

namespace qv {
namespace {

namespace fs = std::filesystem;

struct Row {
  const char* name;
  Status number;
  unsigned routines;
  const char* message;
  bool names_status;  // a QV_STATUS row, not a QV_MESSAGE one
};

#define QV_STATUS_TEST_ROW(name, number, routines, message) {#name, number, families::routines, message, true},
#define QV_MESSAGE_TEST_ROW(name, routines, message) {#name, statuses::name, families::routines, message, false},
using namespace families;
const Row kRows[] = {QV_STATUS_REGISTRY(QV_STATUS_TEST_ROW, QV_MESSAGE_TEST_ROW)};
#undef QV_STATUS_TEST_ROW
#undef QV_MESSAGE_TEST_ROW

struct Public {
  std::string define;
  Status number;
};
#define QV_PUBLIC_TEST_ROW(suffix, name) {#suffix, statuses::name},
const Public kPublic[] = {QV_PUBLIC_STATUSES(QV_PUBLIC_TEST_ROW)};
#undef QV_PUBLIC_TEST_ROW

// The public statuses by their defines' names without QV_STATUS_.
std::map<std::string, Status> public_statuses() {
  std::map<std::string, Status> statuses;
  for (const Public& p : kPublic) statuses[p.define] = p.number;
  return statuses;
}

std::string source_file(const std::string& relative) {
  const char* dir = std::getenv("QV_TEST_SOURCE_DIR");
  const fs::path path = fs::path(dir ? dir : QV_SOURCE_DIR) / relative;
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in) << path;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string message_of(const std::string& routine, Status status) {
  std::string_view message;
  if (find_status_message(routine, status, message) != kOk) return "<none>";
  return std::string(message);
}

std::vector<std::string> routines_of(unsigned set) {
  std::vector<std::string> names;
  for (const Routine& r : kRoutines)
    if ((r.family & set) != 0) names.push_back(r.name);
  return names;
}

TEST(StatusRegistry, EveryRowIsTheMessageOfItsRoutines) {
  std::set<std::string> named;
  for (const Row& row : kRows) {
    EXPECT_NE(row.routines, 0u) << row.name;
    EXPECT_GT(row.number, 0) << row.name;
    if (row.names_status) {
      EXPECT_TRUE(named.insert(row.name).second) << row.name;
    }
    // No row is hidden behind an earlier one for any of its routines.
    for (const std::string& routine : routines_of(row.routines))
      EXPECT_EQ(message_of(routine, row.number), row.message) << routine << " " << row.number;
  }
}

TEST(StatusRegistry, EveryRoutineOfTheHeaderHasAFamily) {
  const std::string header = source_file("include/qv.h");
  const std::regex declaration(R"(void QV_CALL (qv[a-z0-9]+)\()");
  std::set<std::string> declared;
  for (std::sregex_iterator it(header.begin(), header.end(), declaration), end; it != end; ++it)
    declared.insert((*it)[1]);
  std::set<std::string> known;
  for (const Routine& r : kRoutines) known.insert(r.name);
  EXPECT_EQ(declared, known);
}

// #define QV_STATUS_X n in qv.h and qv_status_x = n in qv.f90: each
// exactly the registry's public statuses.
std::map<std::string, Status> constants(const std::string& text, const std::string& pattern) {
  std::map<std::string, Status> found;
  const std::regex re(pattern);
  for (std::sregex_iterator it(text.begin(), text.end(), re), end; it != end; ++it) {
    std::string name = (*it)[1];
    for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    found[name] = std::stoi((*it)[2]);
  }
  return found;
}

TEST(StatusRegistry, TheHeadersDefinesAndTheFortranModulesParametersAreThePublicStatuses) {
  const std::map<std::string, Status> expected = public_statuses();
  EXPECT_EQ(constants(source_file("include/qv.h"), R"(#define QV_STATUS_([A-Z_]+) ([0-9]+))"), expected);
  EXPECT_EQ(constants(source_file("include/qv.f90"), R"(parameter :: qv_status_([a-z_]+) = ([0-9]+))"), expected);
}

// The Python package names a status as NAME = n  # QV_STATUS_X.
TEST(StatusRegistry, ThePythonPackagesStatusesAgree) {
  std::string text;
  for (const char* file : {"python/qv/__init__.py", "python/qv/_calls.py", "python/qv/store.py",
                           "python/qv/program.py", "python/qv/runtime.py"})
    text += source_file(file);
  const std::regex re(R"(\n_?[A-Z_]+ = ([0-9]+) +# QV_STATUS_([A-Z_]+))");
  const std::map<std::string, Status> expected = public_statuses();
  int seen = 0;
  for (std::sregex_iterator it(text.begin(), text.end(), re), end; it != end; ++it, ++seen) {
    ASSERT_TRUE(expected.count((*it)[2])) << (*it)[0];
    EXPECT_EQ(std::stoi((*it)[1]), expected.at((*it)[2])) << (*it)[0];
  }
  EXPECT_GT(seen, 0);
}

TEST(StatusRegistry, TheCppWrappersConstantsAgree) {
  static_assert(kStoreAttachedElsewhere == statuses::kAttachedElsewhere);
  static_assert(qv::kRecordLimitReached == statuses::kRecordLimitReached);
  SUCCEED();
}

// The statuses a comment of qv.h lists: the numbers before the first ":"
// of its Status section ("Status, besides 84 and 150 ... (1, 3, 26 to 37):")
// and the numbers that begin a clause (after ";" or at the start of a line
// of a list such as "  58   the record ..."). A clause's numbers followed
// by routine names in parentheses ("68 (qvbkli, qvbklr)") hold for those.
struct Listed {
  Status status;
  std::set<std::string> only;  // empty: every routine the section is for
};

std::vector<Status> numbers_in(const std::string& text) {
  std::vector<Status> numbers;
  const std::regex re(R"(([0-9]+)(?:\s+to\s+([0-9]+))?)");
  for (std::sregex_iterator it(text.begin(), text.end(), re), end; it != end; ++it) {
    const int first = std::stoi((*it)[1]);
    const int last = (*it)[2].matched ? std::stoi((*it)[2]) : first;
    for (int n = first; n <= last; ++n) numbers.push_back(n);
  }
  return numbers;
}

std::vector<std::string> clauses_of(const std::string& text) {
  std::vector<std::string> clauses;
  const std::regex split(R"(;|\n\s+(?=[0-9]+(?:, [0-9]+)*  ))");
  for (std::sregex_token_iterator it(text.begin(), text.end(), split, -1), end; it != end; ++it)
    clauses.push_back(*it);
  return clauses;
}

std::vector<Listed> leading_statuses(const std::string& clause) {
  static const std::regex lead(R"(^\s*([0-9]+(?:\s*(?:,|and)\s*[0-9]+)*)\s*(?:\(((?:qv[a-z0-9]+(?:,\s*)?)+)\))?)");
  std::smatch m;
  std::vector<Listed> listed;
  if (!std::regex_search(clause, m, lead)) return listed;
  std::set<std::string> only;
  const std::string names = m[2];
  static const std::regex routine(R"(qv[a-z0-9]+)");
  for (std::sregex_iterator it(names.begin(), names.end(), routine), end; it != end; ++it) only.insert((*it)[0]);
  for (Status n : numbers_in(m[1])) listed.push_back({n, only});
  return listed;
}

std::set<std::string> routine_names_in(const std::string& text) {
  std::set<std::string> names;
  static const std::regex routine(R"(\bqv[a-z0-9]{4}\b)");
  for (std::sregex_iterator it(text.begin(), text.end(), routine), end; it != end; ++it) names.insert((*it)[0]);
  return names;
}

void expect_messages(const std::set<std::string>& routines, const std::vector<Listed>& listed,
                     const std::string& where) {
  for (const Listed& l : listed)
    for (const std::string& routine : routines)
      if (l.only.empty() || l.only.count(routine)) {
        EXPECT_NE(message_of(routine, l.status), "<none>") << routine << " " << l.status << " in\n" << where;
      }
}

TEST(StatusRegistry, EveryStatusTheHeaderListsForARoutineHasAMessageForIt) {
  std::string header = source_file("include/qv.h");
  header = std::regex_replace(header, std::regex(R"(\n \*(?!/))"), "\n");
  // Comments and the routines declared after each, up to the next comment.
  const std::regex comment(R"(/\*([\s\S]*?)\*/)");
  std::vector<std::smatch> comments;
  for (std::sregex_iterator it(header.begin(), header.end(), comment), end; it != end; ++it) comments.push_back(*it);
  std::set<std::string> covered;
  for (std::size_t i = 0; i < comments.size(); ++i) {
    const std::size_t after = comments[i].position(0) + comments[i].length(0);
    const std::size_t next = i + 1 < comments.size() ? comments[i + 1].position(0) : header.size();
    const std::string declarations = header.substr(after, next - after);
    std::set<std::string> declared;
    const std::regex declaration(R"(void QV_CALL (qv[a-z0-9]+)\()");
    for (std::sregex_iterator it(declarations.begin(), declarations.end(), declaration), end; it != end; ++it)
      declared.insert((*it)[1]);
    if (declared.empty()) continue;
    // Paragraphs: separated by empty comment lines.
    const std::string body = comments[i][1];
    std::vector<std::string> paragraphs;
    const std::regex blank(R"(\n\s*\n)");
    for (std::sregex_token_iterator it(body.begin(), body.end(), blank, -1), end; it != end; ++it)
      paragraphs.push_back(*it);
    for (const std::string& paragraph : paragraphs) {
      const std::size_t at = paragraph.find("Status");
      if (at == std::string::npos) continue;
      // The section is for the declared routines the paragraph names, or
      // for all of them when it names none.
      std::set<std::string> routines;
      for (const std::string& name : routine_names_in(paragraph))
        if (declared.count(name)) routines.insert(name);
      if (routines.empty()) routines = declared;
      covered.insert(routines.begin(), routines.end());
      const std::string section = paragraph.substr(at);
      const std::size_t colon = section.find(':');
      std::vector<Listed> listed;
      for (Status n : numbers_in(section.substr(0, colon))) listed.push_back({n, {}});
      for (const std::string& clause : clauses_of(section.substr(colon + 1)))
        for (const Listed& l : leading_statuses(clause)) listed.push_back(l);
      expect_messages(routines, listed, section);
      // "Never N": the routine has no words for N, so qvxmsg refuses it (171).
      const std::regex never(R"(Never ([0-9]+))");
      for (std::sregex_iterator it(section.begin(), section.end(), never), end; it != end; ++it)
        for (const std::string& routine : routines)
          EXPECT_EQ(message_of(routine, std::stoi((*it)[1])), "<none>") << routine << " in\n" << section;
    }
  }
  // Every routine has its statuses listed.
  std::set<std::string> all;
  for (const Routine& r : kRoutines) all.insert(r.name);
  EXPECT_EQ(covered, all);

  // The statuses that several routines share, in the header's first comment:
  // "every routine but ..." holds for all other routines, "every variable
  // routine (that writes)" for those, named routines for themselves, and a
  // status whose clause names none for qva2pk, which meets every store status.
  const std::string first = comments.at(0)[1];
  const std::size_t start = first.find("Status codes that several routines share:");
  ASSERT_NE(start, std::string::npos);
  const std::size_t stop = first.find("\n\n", start);
  const std::string shared = first.substr(start, stop - start);
  int shared_statuses = 0;
  for (const std::string& clause : clauses_of(shared.substr(shared.find(':') + 1))) {
    const std::vector<Listed> listed = leading_statuses(clause);
    if (listed.empty()) continue;
    ++shared_statuses;
    std::set<std::string> routines;
    std::set<std::string> named = routine_names_in(clause);
    if (clause.find("every routine but") != std::string::npos) {
      for (const Routine& r : kRoutines)
        if (!named.count(r.name)) routines.insert(r.name);
    } else {
      routines = named;
      unsigned set = 0;
      if (clause.find("every variable routine that writes") != std::string::npos)
        set = kDeclare | kWrite;
      else if (clause.find("every variable routine") != std::string::npos)
        set = kVariables;
      for (const std::string& name : routines_of(set)) routines.insert(name);
      if (routines.empty()) routines.insert("qva2pk");
    }
    expect_messages(routines, listed, clause);
  }
  EXPECT_EQ(shared_statuses, 7);
}

// A subsystem header that names a status of the registry takes its number
// from there: no "inline constexpr Status kName = <digits>;" for a name of
// the registry outside it.
TEST(StatusRegistry, TheSubsystemsSpellNoStatusNumberOfTheRegistry) {
  std::set<std::string> names;
  for (const Row& row : kRows) names.insert(row.name);
  const std::regex literal(R"(inline constexpr Status (k[A-Za-z0-9]+) = -?[0-9]+;)");
  const char* dir = std::getenv("QV_TEST_SOURCE_DIR");
  const fs::path src = fs::path(dir ? dir : QV_SOURCE_DIR) / "src";
  int headers = 0;
  for (const fs::directory_entry& e : fs::recursive_directory_iterator(src)) {
    if (e.path().extension() != ".h" && e.path().extension() != ".cpp") continue;
    ++headers;
    std::ifstream in(e.path());
    std::ostringstream text;
    text << in.rdbuf();
    const std::string s = text.str();
    for (std::sregex_iterator it(s.begin(), s.end(), literal), end; it != end; ++it)
      EXPECT_FALSE(names.count((*it)[1])) << e.path() << ": " << (*it)[0];
  }
  EXPECT_GT(headers, 0);
}

}  // namespace
}  // namespace qv
