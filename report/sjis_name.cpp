#include "report/sjis_name.h"

#include <algorithm>
#include <cstddef>

#if defined(_WIN32)
#include <windows.h>
#elif defined(TASVEK_HAVE_ICONV)
#include <iconv.h>
#endif

namespace {

constexpr unsigned kShiftJisCodePage = 932;

// A name of 16 bytes decodes to at most 16 characters of 3 bytes each in UTF-8.
constexpr std::size_t kMaxUtf8 = 64;

bool HasControl(const std::string& utf8) {
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const unsigned char byte = static_cast<unsigned char>(utf8[i]);
    // C0 controls and DEL, and the C1 controls U+0080..U+009F, encoded as C2 80..C2 9F.
    if (byte < 0x20 || byte == 0x7F ||
        (byte == 0xC2 && i + 1 < utf8.size() && static_cast<unsigned char>(utf8[i + 1]) < 0xA0)) {
      return true;
    }
  }
  return false;
}

bool Convert(const std::string& bytes, std::string& utf8) {
#if defined(_WIN32)
  wchar_t wide[kMaxUtf8];
  const int wideCount =
      MultiByteToWideChar(kShiftJisCodePage, MB_ERR_INVALID_CHARS, bytes.data(),
                          static_cast<int>(bytes.size()), wide, static_cast<int>(kMaxUtf8));
  if (wideCount <= 0) {
    return false;
  }
  char out[kMaxUtf8 * 2];
  const int outCount = WideCharToMultiByte(CP_UTF8, 0, wide, wideCount, out,
                                           static_cast<int>(sizeof out), nullptr, nullptr);
  if (outCount <= 0) {
    return false;
  }
  utf8.assign(out, static_cast<std::size_t>(outCount));
  return true;
#elif defined(TASVEK_HAVE_ICONV)
  static_cast<void>(kShiftJisCodePage);
  // CP932 is Shift_JIS with the vendor characters that Japanese computers used; where the
  // C library lacks it, plain Shift_JIS still decodes the common names.
  // iconv_open fails with the value (iconv_t)-1.
  const iconv_t failed = reinterpret_cast<iconv_t>(-1);  // NOLINT(performance-no-int-to-ptr)
  iconv_t converter = iconv_open("UTF-8", "CP932");
  if (converter == failed) {
    converter = iconv_open("UTF-8", "SHIFT_JIS");
  }
  if (converter == failed) {
    return false;
  }
  std::string in = bytes;
  char out[kMaxUtf8 * 2];
  char* inPtr = in.data();
  std::size_t inLeft = in.size();
  char* outPtr = out;
  std::size_t outLeft = sizeof out;
  const std::size_t done = iconv(converter, &inPtr, &inLeft, &outPtr, &outLeft);
  static_cast<void>(iconv_close(converter));
  if (done == static_cast<std::size_t>(-1) || inLeft != 0) {
    return false;
  }
  utf8.assign(out, static_cast<std::size_t>(outPtr - out));
  return true;
#else
  static_cast<void>(kShiftJisCodePage);
  static_cast<void>(bytes);
  static_cast<void>(utf8);
  return false;
#endif
}

}  // namespace

bool DecodeShiftJisName(const std::string& bytes, std::string& utf8) {
  const bool high = std::any_of(bytes.begin(), bytes.end(),
                                [](char ch) { return static_cast<unsigned char>(ch) >= 0x80; });
  std::string decoded;
  if (!high || !Convert(bytes, decoded) || HasControl(decoded)) {
    return false;
  }
  utf8 = decoded;
  return true;
}

bool EncodeShiftJisName(const std::string& utf8, std::string& bytes) {
#if defined(TASVEK_HAVE_ICONV) && !defined(_WIN32)
  // iconv_open fails with the value (iconv_t)-1.
  const iconv_t failed = reinterpret_cast<iconv_t>(-1);  // NOLINT(performance-no-int-to-ptr)
  iconv_t converter = iconv_open("CP932", "UTF-8");
  if (converter == failed) {
    converter = iconv_open("SHIFT_JIS", "UTF-8");
  }
  if (converter == failed) {
    return false;
  }
  std::string in = utf8;
  // A character of UTF-8 (one to four bytes) is at most two bytes of Shift_JIS.
  std::string out(in.size() * 2 + 1, '\0');
  char* inPtr = in.data();
  std::size_t inLeft = in.size();
  char* outPtr = out.data();
  std::size_t outLeft = out.size();
  const std::size_t done = iconv(converter, &inPtr, &inLeft, &outPtr, &outLeft);
  static_cast<void>(iconv_close(converter));
  if (done == static_cast<std::size_t>(-1) || inLeft != 0) {
    return false;
  }
  out.resize(static_cast<std::size_t>(outPtr - out.data()));
  // Only a name that reads back as given is taken: no character stands for another.
  std::string back;
  if (!DecodeShiftJisName(out, back) || back != utf8) {
    return false;
  }
  bytes = out;
  return true;
#else
  // Without the system's converter only ASCII and the half-width katakana are stored.
  static_cast<void>(utf8);
  static_cast<void>(bytes);
  return false;
#endif
}
