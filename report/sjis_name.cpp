#include "report/sjis_name.h"

#include <algorithm>
#include <cstddef>

#if defined(_WIN32)
#include <windows.h>
#elif defined(TASVEK_HAVE_ICU)
#include <unicode/ucnv.h>
#include <unicode/ustring.h>

#include <climits>
#include <vector>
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

#if defined(_WIN32)

bool Convert(const std::string& bytes, std::string& utf8) {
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
}

// Here, as without a converter, only ASCII and the half-width katakana are stored.
bool ConvertBack(const std::string& utf8, std::string& bytes) {
  static_cast<void>(utf8);
  static_cast<void>(bytes);
  return false;
}

#elif defined(TASVEK_HAVE_ICU)

// ICU gives its verdict as a UBool (a signed char).
bool Failed(UErrorCode error) { return U_FAILURE(error) != 0; }

// ICU's windows-932 (code page 932 as Windows and glibc read it, the NEC and IBM rows among
// it), stopping at the first byte or character it has no code for: the page's C library knows
// only plain Shift_JIS, which reads some names otherwise and others not at all.
UConverter* OpenCodePage932() {
  UErrorCode error = U_ZERO_ERROR;
  UConverter* converter = ucnv_open("windows-932", &error);
  if (converter == nullptr || Failed(error)) {
    return nullptr;
  }
  ucnv_setToUCallBack(converter, UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &error);
  ucnv_setFromUCallBack(converter, UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &error);
  if (Failed(error)) {
    ucnv_close(converter);
    return nullptr;
  }
  return converter;
}

bool Convert(const std::string& bytes, std::string& utf8) {
  static_cast<void>(kShiftJisCodePage);
  if (bytes.size() > kMaxUtf8) {
    return false;
  }
  UConverter* converter = OpenCodePage932();
  if (converter == nullptr) {
    return false;
  }
  UChar wide[kMaxUtf8];
  UErrorCode error = U_ZERO_ERROR;
  const int32_t wideCount = ucnv_toUChars(converter, wide, static_cast<int32_t>(kMaxUtf8),
                                          bytes.data(), static_cast<int32_t>(bytes.size()), &error);
  ucnv_close(converter);
  char out[kMaxUtf8 * 2];
  int32_t outCount = 0;
  u_strToUTF8(out, static_cast<int32_t>(sizeof out), &outCount, wide, wideCount, &error);
  if (Failed(error)) {
    return false;
  }
  utf8.assign(out, static_cast<std::size_t>(outCount));
  return true;
}

bool ConvertBack(const std::string& utf8, std::string& bytes) {
  // A character of UTF-8 (one to four bytes) is at most two units of UTF-16 and two bytes of
  // Shift_JIS.
  if (utf8.size() > INT_MAX / 2) {
    return false;
  }
  UErrorCode error = U_ZERO_ERROR;
  std::vector<UChar> wide(utf8.size() + 1);
  int32_t wideCount = 0;
  u_strFromUTF8(wide.data(), static_cast<int32_t>(wide.size()), &wideCount, utf8.data(),
                static_cast<int32_t>(utf8.size()), &error);
  UConverter* converter = OpenCodePage932();
  if (Failed(error) || converter == nullptr) {
    ucnv_close(converter);
    return false;
  }
  std::string out(utf8.size() * 2 + 1, '\0');
  const int32_t outCount = ucnv_fromUChars(converter, out.data(), static_cast<int32_t>(out.size()),
                                           wide.data(), wideCount, &error);
  ucnv_close(converter);
  if (Failed(error)) {
    return false;
  }
  out.resize(static_cast<std::size_t>(outCount));
  bytes = out;
  return true;
}

#elif defined(TASVEK_HAVE_ICONV)

bool Convert(const std::string& bytes, std::string& utf8) {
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
}

bool ConvertBack(const std::string& utf8, std::string& bytes) {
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
  bytes = out;
  return true;
}

#else

bool Convert(const std::string& bytes, std::string& utf8) {
  static_cast<void>(kShiftJisCodePage);
  static_cast<void>(bytes);
  static_cast<void>(utf8);
  return false;
}

// Without the system's converter only ASCII and the half-width katakana are stored.
bool ConvertBack(const std::string& utf8, std::string& bytes) {
  static_cast<void>(utf8);
  static_cast<void>(bytes);
  return false;
}

#endif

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
  std::string out;
  if (!ConvertBack(utf8, out)) {
    return false;
  }
  // Only a name that reads back as given is taken: no character stands for another.
  std::string back;
  if (!DecodeShiftJisName(out, back) || back != utf8) {
    return false;
  }
  bytes = out;
  return true;
}
