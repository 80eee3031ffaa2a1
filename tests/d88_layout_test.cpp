/*
 * Checks that the little-endian decoders take a 16-bit value from the first two bytes and a 32-bit
 * value from all four: B0 02 01 00 must give 0x02B0 and 0x000102B0, with no sign extension from
 * high bytes.
 */
#include "d88/d88_layout.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

struct DecodeCase {
  unsigned char bytes[4];
  std::uint16_t le16;
  std::uint32_t le32;
};

TEST(D88LayoutTest, DecodesLittleEndianFieldsByteByByte) {
  const DecodeCase cases[] = {
      {{0x00, 0x01, 0x00, 0x00}, 256, 256},
      {{0x00, 0x05, 0x00, 0x00}, 1280, 1280},
      {{0x00, 0xB8, 0x00, 0x00}, 47104, 47104},
      {{0xB0, 0x02, 0x01, 0x00}, 0x02B0, 0x000102B0},
      {{0xFF, 0xFF, 0xFF, 0xFF}, 0xFFFF, 0xFFFFFFFFu},
      {{0x00, 0x00, 0x00, 0x80}, 0, 0x80000000u},
      {{0x80, 0x00, 0x00, 0x00}, 0x80, 0x80},
  };
  for (const DecodeCase& c : cases) {
    EXPECT_EQ(d88::ReadLe16(c.bytes), c.le16);
    EXPECT_EQ(d88::ReadLe32(c.bytes), c.le32);
  }
}

}  // namespace
