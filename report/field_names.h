// The words and numbers in which d88info shows the bytes of disk and record headers.
#ifndef REPORT_FIELD_NAMES_H_
#define REPORT_FIELD_NAMES_H_

#include <cstdint>
#include <string>

// `value` as 0xNN, two upper-case hex digits at least.
std::string HexByte(unsigned value);
void AppendHexByte(std::string& text, unsigned value);
// `value` as "DECIMAL (0xHEX)", the hex of its 64 bits.
std::string SizeText(std::int64_t value);
void AppendSizeText(std::string& text, std::int64_t value);
// A count of bytes: "1 byte", else "DECIMAL (0xHEX) bytes".
std::string ByteCountText(std::int64_t count);

// The usual name of a media type byte: "2D", "2DD", "2HD", "1D", "1DD"; null for others.
const char* MediaName(int mediaType);
// The name of a status byte that imaging tools commonly store; null for 0 and for others.
const char* StatusName(int status);

// A record's density byte in words: "double density (MFM)" for 0x00, "single density (FM)"
// for 0x40, else "density 0xNN".
std::string DensityText(int density);
void AppendDensityText(std::string& text, int density);
// The nominal data size 128 << n of size code `n`, or -1 when it exceeds any data size field.
std::int64_t NominalSize(int n);

#endif  // REPORT_FIELD_NAMES_H_
