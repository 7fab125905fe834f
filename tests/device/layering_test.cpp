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

const std::vector<std::string> kBackEnds = {"device/headless/", "device/sdl/", "device/web/"};

// The folder a file lies in, relative to the source folder ("device" for device/screen.cpp).
std::string FolderOf(const std::string& file) { return fs::path(file).parent_path().string(); }

TEST(Layering, EachFolderIncludesOnlyWhatLiesBelowIt) {
  struct Rule {
    const char* folder;
    std::vector<std::string> forbidden;  // include prefixes
  } rules[] = {
      {"device", {"shell/", "game/", "scores/"}},
      {"game", {"shell/"}},
      {"scores", {"shell/", "game/"}},
  };
  for (const Rule& rule : rules) {
    for (const Include& include : Includes(rule.folder)) {
      for (const std::string& prefix : rule.forbidden)
        EXPECT_FALSE(StartsWith(include.target, prefix)) << include.file << " includes " << include.target;
    }
  }
}

// The core (the device services, the game, the score list and the program's flow) knows no back end and
// reaches the platform only through the device services; each back end knows only its own folder.
TEST(Layering, TheCoreKnowsNoBackEnd) {
  for (const char* folder : {"device", "game", "scores", "shell"}) {
    for (const Include& include : Includes(folder)) {
      std::string where = FolderOf(include.file);
      bool entryPoint =
          StartsWith(include.file, "shell/") && include.file != "shell/shell.cpp" && include.file != "shell/shell.h";
      for (const std::string& backEnd : kBackEnds) {
        bool own = StartsWith(include.file, backEnd);
        if (entryPoint || own) continue;
        EXPECT_FALSE(StartsWith(include.target, backEnd))
            << include.file << " includes the back end's " << include.target;
      }
      bool platformSide = where == "device" || StartsWith(include.file, "device/") || entryPoint;
      if (!platformSide) {
        EXPECT_NE(include.target, "device/platform.h")
            << include.file << " reaches the platform past the device services";
      }
    }
  }
}

// Each entry point picks one back end: the game the window, the runner the headless one, the page the web one.
TEST(Layering, EachEntryPointLinksOneBackEnd) {
  struct Entry {
    const char* file;
    const char* backEnd;
  } entries[] = {
      {"shell/main.cpp", "device/sdl/"},
      {"shell/replay_main.cpp", "device/headless/"},
      {"shell/web_main.cpp", "device/web/"},
  };
  for (const Include& include : Includes("shell")) {
    for (const Entry& entry : entries) {
      if (include.file != entry.file) continue;
      for (const std::string& backEnd : kBackEnds) {
        if (backEnd != entry.backEnd) {
          EXPECT_FALSE(StartsWith(include.target, backEnd)) << include.file << " includes " << include.target;
        }
      }
    }
  }
  // The headless and window back ends each keep to their own folder too.
  for (const std::string& backEnd : kBackEnds) {
    for (const Include& include : Includes(backEnd)) {
      for (const std::string& other : kBackEnds) {
        if (other != backEnd) {
          EXPECT_FALSE(StartsWith(include.target, other)) << include.file << " includes " << include.target;
        }
      }
    }
  }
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
      if (include.file == "device/web/platform_web.cpp" || include.file == "device/web/session_web.cpp") continue;
      EXPECT_FALSE(StartsWith(include.target, "emscripten")) << include.file << " includes " << include.target;
    }
  }
}

}  // namespace
