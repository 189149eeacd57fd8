// The subcommands of the qv tool. Each takes its arguments after the
// subcommand's name and gives the tool's exit code; usage errors are thrown
// as UsageError.
#pragma once

#include <string>
#include <vector>

namespace qvtool {

int run_command(const std::vector<std::string>& args);
int compile_command(const std::vector<std::string>& args);
int check_command(const std::vector<std::string>& args);
int list_command(const std::vector<std::string>& args);
int vars_command(const std::vector<std::string>& args);
int get_command(const std::vector<std::string>& args);
int set_command(const std::vector<std::string>& args);
int debug_command(const std::vector<std::string>& args);
int format_command(const std::vector<std::string>& args);
int lsp_command(const std::vector<std::string>& args);
int repl_command(const std::vector<std::string>& args);

// The help text of a subcommand, or of the tool for an empty name; empty
// when there is no such subcommand.
std::string help_text(const std::string& command);
// The help of qv debug, which is also the session's own help.
std::string debug_help_text();
// The help of qv fmt and of qv lsp.
std::string format_help_text();
std::string lsp_help_text();
// The help of qv repl, which is also the prompt's .help.
std::string repl_help();

}  // namespace qvtool
