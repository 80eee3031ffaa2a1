#include "d88fs/path_pattern.h"

#include <cstddef>
#include <vector>

namespace {

// A byte that begins no valid sequence stands for itself, above every character.
constexpr unsigned kLoneByte = 0x110000;

// The characters of UTF-8 `text`.
std::vector<unsigned> Characters(const std::string& text) {
  std::vector<unsigned> out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const unsigned lead = static_cast<unsigned char>(text[i]);
    std::size_t length = 1;
    unsigned code = lead;
    if (lead >= 0xC2 && lead < 0xE0) {
      length = 2;
      code = lead & 0x1F;
    } else if (lead >= 0xE0 && lead < 0xF0) {
      length = 3;
      code = lead & 0x0F;
    } else if (lead >= 0xF0 && lead < 0xF5) {
      length = 4;
      code = lead & 0x07;
    } else if (lead >= 0x80) {
      length = 0;
    }
    bool valid = length > 0 && i + length <= text.size();
    for (std::size_t k = 1; valid && k < length; ++k) {
      const unsigned next = static_cast<unsigned char>(text[i + k]);
      valid = (next & 0xC0) == 0x80;
      code = code << 6 | (next & 0x3F);
    }
    if (!valid) {
      out.push_back(kLoneByte + lead);
      ++i;
    } else {
      out.push_back(code);
      i += length;
    }
  }
  return out;
}

unsigned Folded(unsigned c, bool fold) { return fold && c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c; }

// Whether the set that starts at pattern[p] (just after the '[') holds `c`; `end` is set just
// after its ']'. A '[' with no ']' after it is no set: false, and `end` 0.
bool SetHolds(const std::vector<unsigned>& pattern, std::size_t p, unsigned c, bool fold,
              std::size_t& end) {
  end = 0;
  bool negated = false;
  if (p < pattern.size() && (pattern[p] == '!' || pattern[p] == '^')) {
    negated = true;
    ++p;
  }
  bool held = false;
  bool first = true;
  for (; p < pattern.size(); first = false) {
    if (pattern[p] == ']' && !first) {
      end = p + 1;
      return held != negated;
    }
    unsigned low = pattern[p];
    if (low == '\\' && p + 1 < pattern.size()) {
      low = pattern[++p];
    }
    ++p;
    unsigned high = low;
    if (p + 1 < pattern.size() && pattern[p] == '-' && pattern[p + 1] != ']') {
      high = pattern[p + 1];
      if (high == '\\' && p + 2 < pattern.size()) {
        high = pattern[p + 2];
        ++p;
      }
      p += 2;
    }
    const unsigned fc = Folded(c, fold);
    held = held || (c >= low && c <= high) ||
           (fold && fc >= Folded(low, fold) && fc <= Folded(high, fold));
  }
  return false;
}

// Whether the pattern's element at `p` (no '*') matches path character `c`; `next` is set to
// the element after it.
bool ElementMatches(const std::vector<unsigned>& pattern, std::size_t p, unsigned c, bool fold,
                    std::size_t& next) {
  const unsigned pc = pattern[p];
  next = p + 1;
  if (pc == '?') {
    return c != '/';
  }
  if (pc == '[') {
    std::size_t end = 0;
    if (c != '/' && SetHolds(pattern, p + 1, c, fold, end)) {
      next = end;
      return true;
    }
    return end == 0 && c == '[';  // a '[' with no ']' after it is itself
  }
  unsigned literal = pc;
  if (pc == '\\' && p + 1 < pattern.size()) {
    literal = pattern[p + 1];
    next = p + 2;
  }
  return Folded(literal, fold) == Folded(c, fold);
}

}  // namespace

bool MatchesPattern(const std::string& patternText, const std::string& pathText, bool foldCase) {
  const std::vector<unsigned> pattern = Characters(patternText);
  const std::vector<unsigned> path = Characters(pathText);
  std::size_t p = 0;
  std::size_t s = 0;
  // The last '*' seen and where in the path its match now ends: on a mismatch it takes one
  // character more, never a '/', so that the walk is bounded by the two lengths' product.
  std::size_t starP = std::string::npos;
  std::size_t starS = 0;
  while (s < path.size()) {
    std::size_t next = 0;
    if (p < pattern.size() && pattern[p] == '*') {
      starP = ++p;
      starS = s;
    } else if (p < pattern.size() && ElementMatches(pattern, p, path[s], foldCase, next)) {
      p = next;
      ++s;
    } else if (starP != std::string::npos && path[starS] != '/') {
      p = starP;
      s = ++starS;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') {
    ++p;
  }
  return p == pattern.size();
}
