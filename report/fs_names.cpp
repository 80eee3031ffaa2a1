#include "report/fs_names.h"

#include <cstddef>
#include <cstdint>
#include <vector>

#include "report/append_text.h"
#include "report/sjis_name.h"
#include "report/utf8_decode.h"

namespace {

// JIS X 0201 katakana 0xA1..0xDF are U+FF61..U+FF9F, the half-width forms.
constexpr unsigned kFirstKana = 0xA1;
constexpr unsigned kLastKana = 0xDF;
constexpr unsigned kHalfWidthKana = 0xFF61;

void AppendUtf8(std::string& out, unsigned code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

void AppendUndecoded(FsNameText& name, unsigned byte) {
  AppendUtf8(name.utf8, 0xFFFD);
  name.shown += "\\x";
  AppendHex(name.shown, byte, 2);
  name.faithful = false;
}

// Byte by byte: ASCII and the katakana of JIS X 0201.
void DecodeBytes(const std::string& bytes, FsNameText& name) {
  for (const char ch : bytes) {
    const unsigned byte = static_cast<unsigned char>(ch);
    if (byte == '\\') {
      name.utf8 += '\\';
      name.shown += "\\x5C";
    } else if (byte >= 0x20 && byte < 0x7F && byte != '/') {
      name.utf8 += static_cast<char>(byte);
      name.shown += static_cast<char>(byte);
    } else if (byte >= kFirstKana && byte <= kLastKana) {
      AppendUtf8(name.utf8, kHalfWidthKana + (byte - kFirstKana));
      AppendUtf8(name.shown, kHalfWidthKana + (byte - kFirstKana));
    } else {
      AppendUndecoded(name, byte);
    }
  }
}

void Append(FsNameText& to, const FsNameText& part) {
  to.utf8 += part.utf8;
  to.shown += part.shown;
  to.stored += part.stored;
  to.faithful = to.faithful && part.faithful;
}

void AppendAscii(FsNameText& to, const std::string& ascii) {
  to.utf8 += ascii;
  to.shown += ascii;
  to.stored += ascii;
}

}  // namespace

FsNameText DecodeFsName(const std::string& bytes, FsNameSet set) {
  FsNameText name;
  name.stored = bytes;
  std::string decoded;
  // The converter refuses a control character and every byte of no character; a '/', which
  // is no second byte of Shift_JIS, would read as a separator of directories.
  if (set == FsNameSet::kShiftJis && bytes.find('/') == std::string::npos &&
      DecodeShiftJisName(bytes, decoded)) {
    name.utf8 = decoded;
    for (const char ch : decoded) {
      if (ch == '\\') {
        name.shown += "\\x5C";
      } else {
        name.shown += ch;
      }
    }
    return name;
  }
  DecodeBytes(bytes, name);
  return name;
}

std::vector<int> FsAncestry(const FsVolume& volume, int index) {
  const int count = static_cast<int>(volume.files.size());
  std::vector<bool> met(volume.files.size(), false);
  std::vector<int> chain;
  for (int at = index; at >= 0 && at < count && !met[static_cast<std::size_t>(at)];
       at = volume.files[static_cast<std::size_t>(at)].parent) {
    met[static_cast<std::size_t>(at)] = true;
    chain.push_back(at);
  }
  return chain;
}

FsNameText FsPathOf(const FsVolume& volume, int index) {
  const int count = static_cast<int>(volume.files.size());
  const std::vector<int> chain = FsAncestry(volume, index);
  FsNameText path;
  if (index >= 0 && index < count) {
    const int user = volume.files[static_cast<std::size_t>(index)].user;
    if (user > 0) {
      AppendAscii(path, std::to_string(user) + ":");
    }
  }
  for (std::size_t i = chain.size(); i-- > 0;) {
    Append(path,
           DecodeFsName(volume.files[static_cast<std::size_t>(chain[i])].name, volume.nameSet));
    if (i > 0) {
      AppendAscii(path, "/");
    }
  }
  return path;
}

void AppendHexBytes(std::string& text, const std::string& bytes) {
  for (const char ch : bytes) {
    AppendHex(text, static_cast<unsigned char>(ch), 2);
  }
}

bool EncodeFsName(const std::string& utf8, FsNameSet set, bool upper, std::string& bytes) {
  std::string out;
  for (std::size_t at = 0; at < utf8.size();) {
    std::uint32_t point = 0;
    std::size_t size = 0;
    if (!DecodeUtf8At(utf8, at, point, size)) {
      return false;
    }
    std::string sjis;
    if (point >= 0x20 && point < 0x7F && point != '/') {
      out += static_cast<char>(upper && point >= 'a' && point <= 'z' ? point - 'a' + 'A' : point);
    } else if (point >= kHalfWidthKana && point <= kHalfWidthKana + (kLastKana - kFirstKana)) {
      out += static_cast<char>(kFirstKana + (point - kHalfWidthKana));
    } else if (set == FsNameSet::kShiftJis && point >= 0x80 &&
               EncodeShiftJisName(utf8.substr(at, size), sjis)) {
      out += sjis;
    } else {
      return false;
    }
    at += size;
  }
  bytes = out;
  return true;
}
