#include "report/append_text.h"

char* PutNumber(char* at, std::int64_t value) {
  // The fields of a record header are bytes, and most sizes are below 1000: no loop for them.
  if (value >= 0 && value < 1000) {
    const int small = static_cast<int>(value);
    if (small >= 100) {
      *at++ = static_cast<char>('0' + small / 100);
    }
    if (small >= 10) {
      *at++ = static_cast<char>('0' + small / 10 % 10);
    }
    *at++ = static_cast<char>('0' + small % 10);
    return at;
  }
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
  constexpr int kMaxDigits = 16;
  // Written from the right end of the array, then appended in one piece.
  char digits[kMaxDigits];
  int count = 0;
  do {
    digits[kMaxDigits - 1 - count++] = kDigits[value & 0xF];
    value >>= 4;
  } while (value != 0 && count < kMaxDigits);
  if (minDigits > count) {
    text.append(static_cast<std::size_t>(minDigits - count), '0');
  }
  text.append(digits + (kMaxDigits - count), digits + kMaxDigits);
}
