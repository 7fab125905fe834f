// The sources keep to one direction of calls: shell over game and scores, all over device, SDL only in device/sdl.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Include {
  std::string file;  // relative to the source folder
  std::string target;
};

std::vector<Include> Includes(const std::string& folder) {
  std::vector<Include> found;
  const fs::path root = VANTORISK_SOURCE_DIR;
  if (!fs::exists(root / folder)) return found;
  const std::regex include(R"(^\s*#\s*include\s*[<"]([^">]+)[">])");
  for (const auto& entry : fs::recursive_directory_iterator(root / folder)) {
    auto extension = entry.path().extension();
    if (extension != ".cpp" && extension != ".h") continue;
    std::ifstream file(entry.path());
    std::string line;
    std::smatch match;
    while (std::getline(file, line))
      if (std::regex_search(line, match, include))
        found.push_back({fs::relative(entry.path(), root).string(), match[1].str()});
  }
  return found;
}

bool StartsWith(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }

TEST(Layering, EachFolderIncludesOnlyWhatLiesBelowIt) {
  struct Rule {
    const char* folder;
    std::vector<std::string> forbidden;  // include prefixes
  } rules[] = {
      {"device", {"shell/", "game/", "scores/"}},
      {"game", {"shell/", "device/headless/", "device/sdl/", "device/web/"}},
      {"scores", {"shell/", "game/", "device/headless/", "device/sdl/", "device/web/"}},
  };
  for (const Rule& rule : rules) {
    for (const Include& include : Includes(rule.folder)) {
      for (const std::string& prefix : rule.forbidden)
        EXPECT_FALSE(StartsWith(include.target, prefix)) << include.file << " includes " << include.target;
    }
  }
  // The platform header is the back ends' business: the core reaches the platform only through it.
  for (const char* folder : {"game", "scores"})
    for (const Include& include : Includes(folder)) EXPECT_NE(include.target, "device/platform.h") << include.file;
}

TEST(Layering, OnlyTheWindowBackEndIncludesSdl) {
  for (const char* folder : {"device", "shell", "game", "scores", "bench", "tests"}) {
    for (const Include& include : Includes(folder)) {
      if (StartsWith(include.file, "device/sdl/") || StartsWith(include.file, "tests/window/")) continue;
      EXPECT_FALSE(StartsWith(include.target, "SDL")) << include.file << " includes " << include.target;
    }
  }
}

// The browser is known to one file of the web back end; its key map and PNG writer build anywhere.
TEST(Layering, OnlyTheWebBackEndIncludesEmscripten) {
  for (const char* folder : {"device", "shell", "game", "scores", "bench", "tests"}) {
    for (const Include& include : Includes(folder)) {
      if (include.file == "device/web/platform_web.cpp") continue;
      EXPECT_FALSE(StartsWith(include.target, "emscripten")) << include.file << " includes " << include.target;
    }
  }
}

}  // namespace
