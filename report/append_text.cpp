#include "report/append_text.h"

char* PutNumber(char* at, std::int64_t value) {
  // The magnitude as unsigned, which holds that of the most negative value too.
  std::uint64_t magnitude =
      value < 0 ? ~static_cast<std::uint64_t>(value) + 1 : static_cast<std::uint64_t>(value);
  char digits[kMaxNumberSize];
  char* first = digits + sizeof digits;
  do {
    *--first = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (value < 0) {
    *--first = '-';
  }
  const std::size_t size = static_cast<std::size_t>(digits + sizeof digits - first);
  std::memcpy(at, first, size);
  return at + size;
}

void AppendNumber(std::string& text, std::int64_t value) {
  char digits[kMaxNumberSize];
  text.append(digits, PutNumber(digits, value));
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
