// The numbers and escapes that the reports write in place, against literals: the edges of each
// digit count, both ends of the 64-bit range, and every kind of byte an escape treats apart.
#include "report/append_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <utility>

#include "report/escaped_text.h"
#include "report/field_names.h"

namespace append_text_test {

TEST(AppendTextTest, NumbersInDecimalAndHexAtEveryLength) {
  const struct {
    std::int64_t value;
    const char* decimal;
    const char* size;  // as SizeText gives it
  } cases[] = {
      {0, "0", "0 (0x0)"},
      {9, "9", "9 (0x9)"},
      {10, "10", "10 (0xA)"},
      {99, "99", "99 (0x63)"},
      {100, "100", "100 (0x64)"},
      {255, "255", "255 (0xFF)"},
      {999, "999", "999 (0x3E7)"},
      {1000, "1000", "1000 (0x3E8)"},
      {65535, "65535", "65535 (0xFFFF)"},
      {-1, "-1", "-1 (0xFFFFFFFFFFFFFFFF)"},
      {-1000, "-1000", "-1000 (0xFFFFFFFFFFFFFC18)"},
      {std::numeric_limits<std::int64_t>::max(), "9223372036854775807",
       "9223372036854775807 (0x7FFFFFFFFFFFFFFF)"},
      {std::numeric_limits<std::int64_t>::min(), "-9223372036854775808",
       "-9223372036854775808 (0x8000000000000000)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.decimal);
    std::string text = "x";
    AppendNumber(text, c.value);
    EXPECT_EQ(text, std::string("x") + c.decimal);
    EXPECT_EQ(SizeText(c.value), c.size);
  }
  std::string hex;
  AppendHex(hex, 0, 4);
  hex += ' ';
  AppendHex(hex, 0xAB, 1);
  hex += ' ';
  AppendHex(hex, 0xABCDE, 4);
  hex += ' ';
  AppendHex(hex, 0xFFFFFFFFFFFFFFFF, 2);
  EXPECT_EQ(hex, "0000 AB ABCDE FFFFFFFFFFFFFFFF");
  EXPECT_EQ(HexByte(0x0A), "0x0A");
  EXPECT_EQ(HexByte(0x1FF), "0x1FF");
}

TEST(AppendTextTest, EscapesEachKindOfByte) {
  const std::string bytes = std::string("a\"b\\c\x1F\x7F\x80\xFF ~", 11);
  EXPECT_EQ(EscapedText(bytes.c_str()), "a\\x22b\\x5Cc\\x1F\\x7F\\x80\\xFF ~");
  EXPECT_EQ(JsonString(bytes), "\"a\\\"b\\\\c\\u001F\\u007F\\u0080\\u00FF ~\"");
  EXPECT_EQ(JsonString(""), "\"\"");
  EXPECT_EQ(HexText("\x01\xAB"), "01AB");
}

// A library's words end a message's line whatever they hold: the line end they close with is
// the message's own, and one within them stays within the line.
TEST(AppendTextTest, MessageTextIsPartOfOneLine) {
  const std::pair<std::string, std::string> cases[] = {
      {"ZIP uncompressed data is wrong size\n", "ZIP uncompressed data is wrong size"},
      {"two\r\nlines \n\n", "two\\x0D\\x0Alines"},
      {"a\tcontrol \x1B[2J byte", "a\\x09control \\x1B[2J byte"},
      {"\n", ""},
  };
  for (const auto& [words, shown] : cases) {
    EXPECT_EQ(MessageText(words), shown) << words;
  }
}

}  // namespace append_text_test
