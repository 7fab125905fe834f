// The sources keep to one direction of calls, folder by folder: the entry points over the program's flow
// (shell/), the game over the score list, all of them over the device services; the back ends over their kit
// (device/backend_kit/), the key language (device/keys/) and the services; SDL only in device/sdl.
// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>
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

// A source and its header are one module: device/journal for device/journal.h and device/journal.cpp.
std::string ModuleOf(const std::string& file) {
  return (fs::path(file).parent_path() / fs::path(file).stem()).string();
}

// Every folder of the program's sources has a layer, and a floor: a file may include its own layer and the
// layers on its list, never one on a higher floor (an arrow up).
enum class Layer { Service, Keys, HostFiles, BackendKit, Scores, Game, BackEnd, Shell, EntryPoint, Outside };

struct LayerRow {
  Layer layer;
  const char* name;
  int floor;
  std::vector<Layer> uses;  // besides its own
};

// clang-format off
const LayerRow kLayerRows[] = {
    {Layer::Service,    "a device service",              1, {Layer::Keys}},
    {Layer::Keys,       "the key language",              1, {Layer::Service}},
    {Layer::HostFiles,  "the host's file layer",         2, {Layer::Service}},
    {Layer::BackendKit, "the back ends' kit",            2, {Layer::Keys, Layer::Service}},
    {Layer::Scores,     "the score list",                2, {Layer::Service}},
    {Layer::Game,       "the game",                      3, {Layer::Scores, Layer::Service}},
    {Layer::BackEnd,    "a back end",                    3, {Layer::BackendKit, Layer::Keys, Layer::Service}},
    {Layer::Shell,      "the program's flow",            4, {Layer::Game, Layer::Scores, Layer::Service}},
    {Layer::EntryPoint, "an entry point",                5, {Layer::Shell, Layer::Game, Layer::Scores, Layer::BackEnd,
                                                             Layer::BackendKit, Layer::Keys, Layer::Service}},
};

// Each folder of the program and its layer; a folder that holds C++ and is neither here nor in kOutside fails.
const std::map<std::string, Layer> kFolders = {
    {"device", Layer::Service},        {"device/keys", Layer::Keys},         {"device/backend_kit", Layer::BackendKit},
    {"device/posix", Layer::HostFiles}, {"device/windows", Layer::HostFiles}, {"device/headless", Layer::BackEnd},
    {"device/sdl", Layer::BackEnd},    {"device/web", Layer::BackEnd},       {"scores", Layer::Scores},
    {"game", Layer::Game},             {"shell", Layer::Shell},              {"shell/windows", Layer::Shell},
    {"entry", Layer::EntryPoint},
};
// clang-format on

// What lies outside the program: the benchmarks, the build-time tools of the desktop files, the tests.
const std::vector<std::string> kOutside = {"bench", "desktop", "tests"};

const std::vector<std::string> kProgramFolders = {"device", "game", "scores", "shell", "entry"};

const LayerRow& RowOf(Layer layer) {
  for (const LayerRow& row : kLayerRows) {
    if (row.layer == layer) return row;
  }
  static const LayerRow outside = {Layer::Outside, "outside the tree", 0, {}};
  return outside;
}

Layer LayerOf(const std::string& file) {
  auto found = kFolders.find(FolderOf(file));
  return found == kFolders.end() ? Layer::Outside : found->second;
}

bool IsOutside(const std::string& folder) {
  for (const std::string& outside : kOutside) {
    if (folder == outside || StartsWith(folder, outside + "/")) return true;
  }
  return false;
}

// Every folder of the tree that holds C++ sources has a layer or lies outside the program; build folders,
// hidden ones and the page tests' packages are not the tree's.
TEST(Layering, EveryFolderHasALayer) {
  const fs::path root = VANTORISK_SOURCE_DIR;
  auto it = fs::recursive_directory_iterator(root);
  for (; it != fs::recursive_directory_iterator(); ++it) {
    std::string name = it->path().filename().string();
    if (it->is_directory() &&
        (StartsWith(name, ".") || name == "node_modules" || (it.depth() == 0 && StartsWith(name, "build")))) {
      it.disable_recursion_pending();
      continue;
    }
    auto extension = it->path().extension();
    if (!it->is_regular_file() || (extension != ".cpp" && extension != ".h")) continue;
    std::string folder = FolderOf(fs::relative(it->path(), root).string());
    EXPECT_TRUE(kFolders.count(folder) || IsOutside(folder))
        << folder << "/ holds " << name
        << " but has no layer: give it one in kFolders (tests/device/layering_test.cpp)";
  }
}

TEST(Layering, EachFolderIncludesOnlyWhatLiesBelowIt) {
  for (const std::string& folder : kProgramFolders) {
    for (const Include& include : Includes(folder)) {
      Layer from = LayerOf(include.file), to = LayerOf(include.target);
      if (to == Layer::Outside || from == Layer::Outside || from == to) continue;  // the standard library, SDL
      const LayerRow &fromRow = RowOf(from), &toRow = RowOf(to);
      std::string what = include.file + " (" + fromRow.name + ", floor " + std::to_string(fromRow.floor) +
                         ") includes " + include.target + " (" + toRow.name + ", floor " + std::to_string(toRow.floor) +
                         ")";
      EXPECT_LE(toRow.floor, fromRow.floor) << what << ": an arrow up";
      bool allowed = std::find(fromRow.uses.begin(), fromRow.uses.end(), to) != fromRow.uses.end();
      EXPECT_TRUE(allowed || toRow.floor > fromRow.floor) << what << ", which " << fromRow.name << " may not use";
    }
  }
}

// The program side reaches the platform only through the device services, and a module's body lies beside its
// header (a body elsewhere hides a climb between the folders).
TEST(Layering, TheProgramSideIncludesNothingBackEndOnly) {
  for (const std::string& folder : kProgramFolders) {
    for (const Include& include : Includes(folder)) {
      Layer from = LayerOf(include.file);
      if (from == Layer::Game || from == Layer::Scores || from == Layer::Shell) {
        EXPECT_NE(include.target, "device/platform.h")
            << include.file << " reaches the platform past the device services";
      }
      bool ownHeader = fs::path(include.target).stem() == fs::path(include.file).stem();
      EXPECT_FALSE(ownHeader && ModuleOf(include.target) != ModuleOf(include.file))
          << include.file << " is the body of " << include.target << " but lies apart from it";
    }
  }
}

// A source and its header are one module; no module reaches itself again through the includes of others.
TEST(Layering, NoModuleIncludesItselfInACircle) {
  std::map<std::string, std::set<std::string>> uses;
  for (const std::string& folder : kProgramFolders) {
    for (const Include& include : Includes(folder)) {
      if (LayerOf(include.target) == Layer::Outside) continue;
      std::string from = ModuleOf(include.file), to = ModuleOf(include.target);
      if (from != to) uses[from].insert(to);
    }
  }
  // Depth first: a module met again while it is still on the path closes a circle.
  std::map<std::string, int> state;  // 1 on the path, 2 done
  std::vector<std::string> path;
  std::vector<std::string> circles;
  std::function<void(const std::string&)> visit = [&](const std::string& module) {
    state[module] = 1;
    path.push_back(module);
    for (const std::string& next : uses[module]) {
      if (state[next] == 1) {
        std::string circle;
        for (auto at = std::find(path.begin(), path.end(), next); at != path.end(); ++at) circle += *at + " -> ";
        circles.push_back(circle + next);
      } else if (state[next] == 0) {
        visit(next);
      }
    }
    path.pop_back();
    state[module] = 2;
  };
  for (const auto& [module, targets] : uses) {
    if (state[module] == 0) visit(module);
  }
  for (const std::string& circle : circles) ADD_FAILURE() << "include circle: " << circle;
}

// Each entry point picks one back end: the game the window, the runner the headless one, the page the web one.
TEST(Layering, EachEntryPointLinksOneBackEnd) {
  struct Entry {
    const char* file;
    const char* backEnd;
  } entries[] = {
      {"entry/main.cpp", "device/sdl/"},
      {"entry/replay_main.cpp", "device/headless/"},
      {"entry/web_main.cpp", "device/web/"},
  };
  for (const Include& include : Includes("entry")) {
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
  for (const char* folder : {"device", "shell", "entry", "game", "scores", "bench", "tests"}) {
    for (const Include& include : Includes(folder)) {
      if (StartsWith(include.file, "device/sdl/") || StartsWith(include.file, "tests/device/sdl/") ||
          StartsWith(include.file, "tests/xvfb/"))
        continue;
      EXPECT_FALSE(StartsWith(include.target, "SDL")) << include.file << " includes " << include.target;
    }
  }
}

// The game and the score list know nothing of the host: its files are reached through device/file_system.h,
// whose POSIX and Windows implementations are chosen at link time and included by no one; the POSIX one
// keeps its files in a store (device/file_store.h), the disk or the page's, chosen at link time too. Windows' headers
// appear only in the Windows folders, the POSIX ones never in game/ or scores/.
TEST(Layering, OnlyTheHostFilesKnowTheHost) {
  const std::vector<std::string> kWindowsHeaders = {"windows.h", "shellapi.h", "shlobj.h", "io.h"};
  const std::vector<std::string> kPosixHeaders = {"unistd.h", "fcntl.h", "pwd.h", "dlfcn.h", "sys/"};
  for (const char* folder : {"device", "shell", "entry", "game", "scores", "bench", "tests"}) {
    for (const Include& include : Includes(folder)) {
      bool windowsSide = StartsWith(include.file, "device/windows/") || StartsWith(include.file, "shell/windows/");
      for (const std::string& header : kWindowsHeaders) {
        if (!windowsSide) {
          EXPECT_NE(include.target, header) << include.file << " includes Windows' " << header;
        }
      }
      bool gameOrScores = StartsWith(include.file, "game/") || StartsWith(include.file, "scores/");
      for (const std::string& header : kPosixHeaders) {
        if (gameOrScores) {
          EXPECT_FALSE(StartsWith(include.target, header)) << include.file << " includes the POSIX " << include.target;
        }
      }
      for (const char* host : {"device/posix/", "device/windows/"}) {
        EXPECT_FALSE(StartsWith(include.target, host)) << include.file << " includes the host's " << include.target;
      }
    }
  }
}

// The browser is known to the web back end's platform and its runs alone; its key map and PNG writer build
// anywhere.
TEST(Layering, OnlyTheWebBackEndIncludesEmscripten) {
  for (const char* folder : {"device", "shell", "entry", "game", "scores", "bench", "tests"}) {
    for (const Include& include : Includes(folder)) {
      if (include.file == "device/web/platform_web.cpp" || include.file == "device/web/session_web.cpp") continue;
      EXPECT_FALSE(StartsWith(include.target, "emscripten")) << include.file << " includes " << include.target;
    }
  }
}

}  // namespace
