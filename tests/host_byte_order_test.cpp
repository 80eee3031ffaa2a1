// The tests are only worth something on the host they were built for: a big-endian build that
// ran little-endian would say nothing about how the fields of an image are decoded.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "d88/d88_layout.h"

namespace {

// How this host lays out 0x01020304 in memory, found at run time.
std::string HostByteOrder(unsigned char (&bytes)[4]) {
  volatile std::uint32_t source = 0x01020304;
  const std::uint32_t value = source;
  std::memcpy(bytes, &value, sizeof bytes);
  if (bytes[0] == 1 && bytes[1] == 2 && bytes[2] == 3 && bytes[3] == 4) {
    return "BIG_ENDIAN";
  }
  if (bytes[0] == 4 && bytes[1] == 3 && bytes[2] == 2 && bytes[3] == 1) {
    return "LITTLE_ENDIAN";
  }
  return "neither big- nor little-endian";
}

TEST(HostByteOrderTest, IsTheOneTheBuildIsFor) {
  const std::string expected = TASVEK_TARGET_BYTE_ORDER;
  // Known to the analyser for this one build only; another build may leave it empty.
  // cppcheck-suppress knownConditionTrueFalse
  if (expected.empty()) {
    GTEST_SKIP() << "the build does not know the byte order of its target";
  }
  unsigned char bytes[4];
  ASSERT_EQ(HostByteOrder(bytes), expected);
  // The decoder reads the layout's order whatever the host's: on a big-endian host the value's
  // own bytes come back reversed.
  EXPECT_EQ(d88::ReadLe32(bytes), expected == "BIG_ENDIAN" ? 0x04030201u : 0x01020304u);
}

}  // namespace
