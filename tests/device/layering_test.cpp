// The sources keep to one direction of calls: shell over game and scores, all over the device services, the
// back ends over device/host/, SDL only in device/sdl.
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

// The layer a source file belongs to. The device services (files directly in device/) are what the
// program calls; device/host/ holds what only the back ends and the entry points share (key table,
// code page, frame conversion, PNG, the key-script language); each back end has a folder of its own.
enum class Layer { Service, Program, Host, BackEnd, EntryPoint, Outside };

const char* NameOf(Layer layer) {
  switch (layer) {
    case Layer::Service: return "a device service";
    case Layer::Program: return "the program";
    case Layer::Host: return "back-end-only";
    case Layer::BackEnd: return "a back end";
    case Layer::EntryPoint: return "an entry point";
    case Layer::Outside: break;
  }
  return "outside the tree";
}

bool IsEntryPoint(const std::string& file) {
  return file == "shell/main.cpp" || file == "shell/replay_main.cpp" || file == "shell/web_main.cpp";
}

Layer LayerOf(const std::string& file) {
  for (const std::string& backEnd : kBackEnds) {
    if (StartsWith(file, backEnd)) return Layer::BackEnd;
  }
  if (StartsWith(file, "device/host/")) return Layer::Host;
  if (StartsWith(file, "device/") && FolderOf(file) == "device") return Layer::Service;
  if (IsEntryPoint(file)) return Layer::EntryPoint;
  if (StartsWith(file, "shell/") || StartsWith(file, "game/") || StartsWith(file, "scores/")) return Layer::Program;
  return Layer::Outside;
}

// The program side (the game, the score list, the program's flow and the device services) includes
// nothing back-end-only and no back end; the host modules know no back end; the program reaches the
// platform only through the device services.
TEST(Layering, TheProgramSideIncludesNothingBackEndOnly) {
  struct Rule {
    Layer from;
    std::vector<Layer> allowed;
  } rules[] = {
      {Layer::Service, {Layer::Service}},
      {Layer::Program, {Layer::Program, Layer::Service}},
      {Layer::Host, {Layer::Host, Layer::Service}},
      {Layer::BackEnd, {Layer::BackEnd, Layer::Host, Layer::Service}},
      {Layer::EntryPoint, {Layer::BackEnd, Layer::Host, Layer::Service, Layer::Program}},
  };
  for (const char* folder : {"device", "game", "scores", "shell"}) {
    for (const Include& include : Includes(folder)) {
      Layer from = LayerOf(include.file);
      Layer to = LayerOf(include.target);
      if (to == Layer::Outside) continue;  // the standard library, SDL, libpng
      for (const Rule& rule : rules) {
        if (rule.from != from) continue;
        bool allowed = std::find(rule.allowed.begin(), rule.allowed.end(), to) != rule.allowed.end();
        EXPECT_TRUE(allowed) << include.file << " (" << NameOf(from) << ") includes " << include.target << " ("
                             << NameOf(to) << ")";
      }
      if (from == Layer::Program) {
        EXPECT_NE(include.target, "device/platform.h")
            << include.file << " reaches the platform past the device services";
      }
    }
  }
}

// A source and its header are one module; no module reaches itself again through the includes of others.
TEST(Layering, NoModuleIncludesItselfInACircle) {
  std::map<std::string, std::set<std::string>> uses;
  auto moduleOf = [](const std::string& file) {
    return (fs::path(file).parent_path() / fs::path(file).stem()).string();
  };
  for (const char* folder : {"device", "game", "scores", "shell"}) {
    for (const Include& include : Includes(folder)) {
      if (LayerOf(include.target) == Layer::Outside) continue;
      std::string from = moduleOf(include.file), to = moduleOf(include.target);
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

// The game and the score list know nothing of the host: its files are reached through device/file_system.h,
// whose POSIX and Windows implementations are chosen at link time and included by no one. Windows' headers
// appear only in the Windows folders, the POSIX ones never in game/ or scores/.
TEST(Layering, OnlyTheHostFilesKnowTheHost) {
  const std::vector<std::string> kWindowsHeaders = {"windows.h", "shellapi.h", "shlobj.h", "io.h"};
  const std::vector<std::string> kPosixHeaders = {"unistd.h", "fcntl.h", "pwd.h", "dlfcn.h", "sys/"};
  for (const char* folder : {"device", "shell", "game", "scores", "bench", "tests"}) {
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
  for (const char* folder : {"device", "shell", "game", "scores", "bench", "tests"}) {
    for (const Include& include : Includes(folder)) {
      if (include.file == "device/web/platform_web.cpp" || include.file == "device/web/session_web.cpp") continue;
      EXPECT_FALSE(StartsWith(include.target, "emscripten")) << include.file << " includes " << include.target;
    }
  }
}

}  // namespace
