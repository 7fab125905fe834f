// Whether a test may act as the user nobody, and why not when it may not.
// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <string>

// Empty when this process can become nobody (uid 65534) and nobody can reach `folder` (every folder above
// it searchable by others); otherwise the reason, for GTEST_SKIP.
std::string WhyNotAsNobody(const std::string& folder = "/");
