// The one UTF-8 decoder of the reports, for paths as the user gave them and the texts of the
// lists of known dumps.
#ifndef REPORT_UTF8_DECODE_H_
#define REPORT_UTF8_DECODE_H_

#include <cstddef>
#include <cstdint>
#include <string>

// The code point of the UTF-8 sequence at `at` of `bytes` (at < bytes.size()), and its length
// in `size`; false for a byte that begins no valid sequence: a stray continuation byte, a
// sequence cut short, an overlong form, a surrogate or a value past U+10FFFF.
bool DecodeUtf8At(const std::string& bytes, std::size_t at, std::uint32_t& point,
                  std::size_t& size);

#endif  // REPORT_UTF8_DECODE_H_
