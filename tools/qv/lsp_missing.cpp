// qv lsp where the tool was built without the JSON library the language
// server speaks through.
#include <iostream>

#include "cli.h"
#include "commands.h"

namespace qvtool {

std::string lsp_help_text() {
  return "Usage: qv lsp\nA language server for editors; this qv was built without it (no JSON library found\n"
         "when it was built).\n";
}

int lsp_command(const std::vector<std::string>&) {
  std::cerr << "qv: lsp: this qv was built without the language server (no JSON library found when it "
               "was built)\n";
  return kExitProgramError;
}

}  // namespace qvtool
