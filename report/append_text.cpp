#include "report/append_text.h"

#include <charconv>

void AppendNumber(std::string& text, std::int64_t value) {
  char digits[24];
  const std::to_chars_result end = std::to_chars(digits, digits + sizeof digits, value);
  text.append(digits, end.ptr);
}

void AppendHex(std::string& text, std::uint64_t value, int minDigits) {
  constexpr char kDigits[] = "0123456789ABCDEF";
  char digits[16];
  int count = 0;
  do {
    digits[count++] = kDigits[value & 0xF];
    value >>= 4;
  } while (value != 0 && count < 16);
  for (int i = count; i < minDigits; ++i) {
    text += '0';
  }
  while (count > 0) {
    text += digits[--count];
  }
}
