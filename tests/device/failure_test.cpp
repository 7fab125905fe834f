// Failure reports name the call site that failed: its own file and line, whatever the compiler.
// SPDX-License-Identifier: GPL-2.0-or-later
#include "device/failure.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

CallSite Caller(CallSite where = CallSite::Here()) { return where; }

CallSite FailedAt(void (*failing)()) {
  try {
    failing();
  } catch (const RunFailure& failure) {
    return failure.where;
  }
  ADD_FAILURE() << "no failure raised";
  return {};
}

}  // namespace

TEST(CallSite, DefaultArgumentNamesTheCallerNotTheHeader) {
  // clang-format off
  CallSite first = Caller(); unsigned firstLine = __LINE__;
  CallSite second = Caller(); unsigned secondLine = __LINE__;
  // clang-format on
  EXPECT_EQ(first.line, firstLine);
  EXPECT_EQ(second.line, secondLine);
  EXPECT_STREQ(std::strrchr(first.file, '/') ? std::strrchr(first.file, '/') + 1 : first.file, "failure_test.cpp");
}

TEST(CallSite, FailReportsTheLineOfItsCall) {
  static unsigned expected = 0;
  CallSite where = FailedAt([] {
    // clang-format off
    expected = __LINE__; Fail("Illegal function call");
    // clang-format on
  });
  EXPECT_EQ(where.line, expected);
}

TEST(CallSite, AddressIsStablePerSiteAndTellsSitesApart) {
  CallSite a{"/one/build/folder/screen.cpp", 153};
  CallSite sameFileElsewhere{"/another/folder/screen.cpp", 153};
  CallSite otherLine{"/one/build/folder/screen.cpp", 159};
  CallSite otherFile{"/one/build/folder/text_file.cpp", 153};
  EXPECT_EQ(FormatAddress(a), FormatAddress(sameFileElsewhere));
  EXPECT_NE(FormatAddress(a), FormatAddress(otherLine));
  EXPECT_NE(FormatAddress(a), FormatAddress(otherFile));
  EXPECT_EQ(FormatAddress(a).substr(5), "0099");  // the offset is the line, in hex
}
