// Checks before a test drops its privileges to nobody.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "tests/support/other_user.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

std::string WhyNotAsNobody(const std::string& folder) {
  if (geteuid() != 0) return "becoming nobody needs root, and this suite runs as uid " + std::to_string(geteuid());
  passwd* nobody = getpwnam("nobody");
  if (!nobody || nobody->pw_uid != 65534) return "this system has no user nobody with uid 65534";
  for (std::filesystem::path at = std::filesystem::absolute(folder).parent_path(); !at.empty(); at = at.parent_path()) {
    struct stat info;
    if (stat(at.c_str(), &info) != 0 || !(info.st_mode & S_IXOTH)) {
      std::string why = "nobody cannot reach " + folder + ": " + at.string() + " is not searchable by others";
      // CI runs as root: there a case that would skip here has lost its coverage without a word.
      const char* ci = std::getenv("CI");
      if (ci && *ci) ADD_FAILURE() << "under CI as root every case run as nobody must run, but " << why;
      return why;
    }
    if (at == at.root_path()) break;
  }
  return "";
}
