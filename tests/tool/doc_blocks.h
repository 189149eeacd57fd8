// The fenced blocks of README.md and docs/*.md: the programs the documents
// show (```qv) and what they print.
#pragma once

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace qvtest {

struct Block {
  std::string file;
  int line = 0;      // of the opening fence
  std::string info;  // the word after the fence: "qv", "output", "c", ...
  std::string text;
};

inline std::vector<Block> fenced_blocks(const std::string& path, const std::string& shown_name) {
  std::ifstream in(path);
  std::vector<Block> blocks;
  std::string line;
  std::optional<Block> open;
  for (int number = 1; std::getline(in, line); ++number) {
    if (line.rfind("```", 0) == 0) {
      if (open) {
        blocks.push_back(*open);
        open.reset();
      } else {
        open = Block{shown_name, number, line.substr(3), ""};
      }
      continue;
    }
    if (open) open->text += line + "\n";
  }
  return blocks;
}

// The documents, by the names a reader knows them.
inline std::vector<std::pair<std::string, std::string>> documents() {
  const std::filesystem::path root = QV_SOURCE_DIR;
  std::vector<std::pair<std::string, std::string>> docs = {{(root / "README.md").string(), "README.md"}};
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(root / "docs"))
    if (entry.path().extension() == ".md") names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  for (const std::string& n : names) docs.push_back({(root / "docs" / n).string(), "docs/" + n});
  return docs;
}

}  // namespace qvtest
