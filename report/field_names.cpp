#include "report/field_names.h"

#include <cinttypes>
#include <cstdio>

#include "d88/d88_layout.h"

std::string HexByte(unsigned value) {
  char text[16];
  static_cast<void>(std::snprintf(text, sizeof text, "0x%02X", value));
  return text;
}

std::string SizeText(std::int64_t value) {
  char text[48];
  static_cast<void>(std::snprintf(text, sizeof text, "%" PRId64 " (0x%" PRIX64 ")", value,
                                  static_cast<std::uint64_t>(value)));
  return text;
}

const char* MediaName(int mediaType) {
  switch (mediaType) {
    case d88::kMedia2D:
      return "2D";
    case d88::kMedia2DD:
      return "2DD";
    case d88::kMedia2HD:
      return "2HD";
    case d88::kMedia1D:
      return "1D";
    case d88::kMedia1DD:
      return "1DD";
    default:
      return nullptr;
  }
}

const char* StatusName(int status) {
  switch (status) {
    case d88::kDeletedDataStatus:
      return "deleted data";
    case 0xA0:
      return "ID CRC error";
    case 0xB0:
      return "data CRC error";
    case 0xE0:
      return "no address mark";
    case 0xF0:
      return "no data mark";
    default:
      return nullptr;
  }
}

std::string DensityText(int density) {
  switch (density) {
    case 0x00:
      return "double density (MFM)";
    case 0x40:
      return "single density (FM)";
    default:
      return "density " + HexByte(static_cast<unsigned>(density));
  }
}

std::int64_t NominalSize(int n) {
  // 128 << 9 already exceeds the 16-bit data size field.
  return n >= 0 && n <= 9 ? std::int64_t{128} << n : -1;
}
