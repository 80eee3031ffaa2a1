#include "fuzz/json_check.h"

#include <array>
#include <cstddef>
#include <cstring>

namespace {

constexpr int kMaxDepth = 32;

// For each byte, true when a string holds it as it is: not a control character, the quote or
// the backslash.
constexpr std::array<bool, 256> PlainBytes() {
  std::array<bool, 256> plain{};
  for (int byte = 0x20; byte < 256; ++byte) {
    plain[static_cast<std::size_t>(byte)] = byte != '"' && byte != '\\';
  }
  return plain;
}
constexpr std::array<bool, 256> kPlain = PlainBytes();

// The text not yet read: the fuzz target checks reports of megabytes, so the cursor is a pair
// of pointers and each step one comparison.
struct Cursor {
  const char* at;
  const char* end;
};

bool AtEnd(const Cursor& c) { return c.at >= c.end; }

char Peek(const Cursor& c) { return AtEnd(c) ? '\0' : *c.at; }

bool Take(Cursor& c, char ch) {
  if (AtEnd(c) || *c.at != ch) {
    return false;
  }
  ++c.at;
  return true;
}

bool IsSpace(char ch) { return ch == ' ' || ch == '\t' || ch == '\r' || ch == '\n'; }

void SkipSpace(Cursor& c) {
  while (!AtEnd(c) && IsSpace(*c.at)) {
    ++c.at;
  }
}

bool IsDigit(char ch) { return ch >= '0' && ch <= '9'; }

bool IsHexDigit(char ch) {
  return IsDigit(ch) || (ch >= 'a' && ch <= 'f') || (ch >= 'A' && ch <= 'F');
}

// One or more digits.
bool Digits(Cursor& c) {
  const char* start = c.at;
  while (IsDigit(Peek(c))) {
    ++c.at;
  }
  return c.at > start;
}

bool Number(Cursor& c) {
  static_cast<void>(Take(c, '-'));
  if (!Take(c, '0') && !Digits(c)) {
    return false;
  }
  if (Take(c, '.') && !Digits(c)) {
    return false;
  }
  if (Take(c, 'e') || Take(c, 'E')) {
    if (!Take(c, '+')) {
      static_cast<void>(Take(c, '-'));
    }
    return Digits(c);
  }
  return true;
}

bool String(Cursor& c) {
  if (!Take(c, '"')) {
    return false;
  }
  while (!AtEnd(c)) {
    // The run of bytes that stand for themselves first, one test a byte.
    while (c.at < c.end && kPlain[static_cast<unsigned char>(*c.at)]) {
      ++c.at;
    }
    if (AtEnd(c)) {
      break;
    }
    const unsigned char ch = static_cast<unsigned char>(*c.at++);
    if (ch == '"') {
      return true;
    }
    if (ch < 0x20) {
      return false;
    }
    if (ch != '\\') {
      continue;
    }
    const char escape = Peek(c);
    if (escape != '\0' && std::strchr("\"\\/bfnrt", escape) != nullptr) {
      ++c.at;
    } else if (Take(c, 'u')) {
      for (int i = 0; i < 4; ++i) {
        if (!IsHexDigit(Peek(c))) {
          return false;
        }
        ++c.at;
      }
    } else {
      return false;
    }
  }
  return false;
}

bool Word(Cursor& c, std::string_view word) {
  if (static_cast<std::size_t>(c.end - c.at) < word.size() ||
      std::string_view(c.at, word.size()) != word) {
    return false;
  }
  c.at += word.size();
  return true;
}

bool Value(Cursor& c, int depth);

// The members or elements of an object or an array, after its opening bracket.
bool Items(Cursor& c, int depth, bool object, char close) {
  SkipSpace(c);
  if (Take(c, close)) {
    return true;
  }
  do {
    if (object) {
      SkipSpace(c);
      if (!String(c)) {
        return false;
      }
      SkipSpace(c);
      if (!Take(c, ':')) {
        return false;
      }
    }
    if (!Value(c, depth)) {
      return false;
    }
  } while (Take(c, ','));
  return Take(c, close);
}

// A value with the white space around it.
bool Value(Cursor& c, int depth) {
  SkipSpace(c);
  bool ok = false;
  switch (Peek(c)) {
    case '{':
    case '[': {
      const bool object = Take(c, '{');
      ok = depth < kMaxDepth && (object || Take(c, '[')) &&
           Items(c, depth + 1, object, object ? '}' : ']');
      break;
    }
    case '"':
      ok = String(c);
      break;
    case 't':
      ok = Word(c, "true");
      break;
    case 'f':
      ok = Word(c, "false");
      break;
    case 'n':
      ok = Word(c, "null");
      break;
    default:
      ok = Number(c);
      break;
  }
  SkipSpace(c);
  return ok;
}

}  // namespace

bool IsJsonDocument(std::string_view text) {
  Cursor c{text.data(), text.data() + text.size()};
  return Value(c, 0) && AtEnd(c);
}
