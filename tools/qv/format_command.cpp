// qv fmt: puts programs into the canonical layout, or with --check says
// which are not in it and how they would change.
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "cli.h"
#include "commands.h"
#include "editor_compile.h"
#include "format.h"
#include "system_files.h"

namespace qvtool {
namespace {

const char* const kFormatHelp =
    "Usage: qv fmt [--check] FILE...\n"
    "Put each program FILE into the canonical layout: keywords in upper case, the bodies of IF,\n"
    "WHILE and nested BEGIN blocks indented by two blanks, one blank around binary operators;\n"
    "comments, texts in apostrophes, commands and the lines themselves stay as written, and the\n"
    "compiled program stays byte for byte the same. '-' reads standard input and writes the\n"
    "result to standard output.\n"
    "\n"
    "  --check  change nothing; print how each file not in the layout would change, as a diff\n"
    "\n"
    "Exit status: 0 all files are (now) in the layout, 1 --check found one that is not, or a\n"
    "file could not be read, written or formatted, 2 a wrong command line.\n";

// A named path has to be a regular file, so a folder or a device is refused before it is opened.
// "-" skips that test and takes standard input up to its end. On false the caller reports the file
// and goes on with the next.
bool read_whole(const std::string& path, std::string& text) {
  if (path == "-") {
    text.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
    return !std::cin.bad();
  }
  FileInfo info;
  std::string reason;
  if (file_info(path, info, reason) != FileOutcome::kDone || info.kind != FileKind::kRegular) return false;
  // Binary mode keeps CR LF as it stands on Windows; translated line ends would get into the
  // comparison with the formatted text and into the file written back.
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

// The changed lines as a unified diff without context: formatting keeps
// every line where it is, so line n of one is line n of the other.
std::string line_diff(const std::string& name, std::string_view before, std::string_view after) {
  const std::vector<std::string_view> a = source_lines(before), b = source_lines(after);
  std::ostringstream out;
  out << "--- " << name << "\n+++ " << name << " (formatted)\n";
  std::size_t i = 0;
  const std::size_t n = std::max(a.size(), b.size());
  // Past its last line a text counts as having empty lines, so the loops below can run both
  // indexes up to the longer count.
  auto at = [](const std::vector<std::string_view>& v, std::size_t k) { return k < v.size() ? v[k] : std::string_view(); };
  while (i < n) {
    if (at(a, i) == at(b, i)) {
      ++i;
      continue;
    }
    std::size_t j = i;
    while (j < n && at(a, j) != at(b, j)) ++j;
    out << "@@ -" << i + 1 << "," << j - i << " +" << i + 1 << "," << j - i << " @@\n";
    for (std::size_t k = i; k < j; ++k) out << "-" << at(a, k) << "\n";
    for (std::size_t k = i; k < j; ++k) out << "+" << at(b, k) << "\n";
    i = j;
  }
  return out.str();
}

// Whether both texts compile to the same records with the same outcome.
bool compiles_the_same(TextCompiler& compiler, std::string_view before, std::string_view after) {
  // Status and lines count as well as the records, so a program that does not compile can still be
  // laid out, provided it fails the same way afterwards.
  const TextCompilation a = compiler.compile(before);
  const TextCompilation b = compiler.compile(after);
  return a.routine == b.routine && a.status == b.status && a.lines == b.lines && a.program == b.program;
}

// Replaces the file's text in one step: a reader sees the old text or the
// new, never a part. A link is followed, so the file it leads to changes
// and the link stays.
bool write_in_place(const std::string& name, const std::string& text, std::string& reason) {
  std::error_code ec;
  // When the path cannot be resolved, the name is used as given. The temporary is made beside the
  // resolved path, not beside the link, because that is the path it replaces.
  const std::filesystem::path real = std::filesystem::canonical(name, ec);
  const std::string path = ec ? name : real.string();
  SystemFile file;
  std::string temporary;
  if (file.create_beside(path, temporary) != FileOutcome::kDone) {
    reason = file.reason();
    return false;
  }
  FileInfo info;
  bool ok = file.write_all(text.data(), text.size()) == FileOutcome::kDone;
  // Owner and mode come from the file about to be replaced, so they are taken before the
  // replacement. If they cannot be read, the write still goes on.
  if (ok && file_info(path, info, reason) == FileOutcome::kDone) file.take_owner_and_mode(info);
  if (!ok) reason = file.reason();
  file.close();
  // Syncing comes before the replacement, so the new text is stored before the old one is given
  // up.
  if (ok) ok = sync_file(temporary, reason) == FileOutcome::kDone;
  SystemFile none;
  if (ok) ok = replace_file(temporary, path, none, reason) == FileOutcome::kDone;
  if (!ok) remove_file(temporary);
  return ok;
}

}  // namespace

std::string format_help_text() { return kFormatHelp; }

int format_command(const std::vector<std::string>& args) {
  Arguments a(args, {{"--check", false}});
  if (a.help()) {
    std::cout << format_help_text();
    return kExitSuccess;
  }
  a.expect_operands(1, static_cast<std::size_t>(-1), "FILE");
  const bool check = a.has("--check");
  // One bad file does not stop the others: the loop goes on, and a failure noted here is not reset
  // by later files.
  int exit_code = kExitSuccess;
  TextCompiler compiler;
  for (const std::string& path : a.operands()) {
    std::string text;
    if (!read_whole(path, text)) {
      std::cerr << "qv: fmt: cannot read " << path << " (not a readable file)\n";
      exit_code = kExitProgramError;
      continue;
    }
    const std::string formatted = format_source(text);
    // Compiling twice is spared when the layout changes nothing. The test comes before the --check
    // branch, so a layout that would alter the program is reported as an error and not shown as a
    // diff.
    if (formatted != text && !compiles_the_same(compiler, text, formatted)) {
      std::cerr << "qv: fmt: " << path << ": the layout would change the compiled program; left as it is\n";
      exit_code = kExitProgramError;
      // As a filter the command still has to pass the program on, so the input goes out unchanged;
      // under --check, standard output is kept for diffs.
      if (path == "-" && !check) std::cout << text;
      continue;
    }
    if (check) {
      if (formatted != text) {
        std::cout << line_diff(path == "-" ? "<stdin>" : path, text, formatted);
        exit_code = kExitProgramError;
      }
      continue;
    }
    if (path == "-") {
      std::cout << formatted;
      continue;
    }
    std::string reason;
    // A file already in the layout is not written at all.
    if (formatted != text && !write_in_place(path, formatted, reason)) {
      std::cerr << "qv: fmt: cannot write " << path << ": " << reason << "\n";
      exit_code = kExitProgramError;
    }
  }
  return exit_code;
}

}  // namespace qvtool
