#include "report/field_names.h"

#include "d88/d88_layout.h"
#include "report/append_text.h"

void AppendHexByte(std::string& text, unsigned value) {
  text += "0x";
  AppendHex(text, value, 2);
}

std::string HexByte(unsigned value) {
  std::string text;
  AppendHexByte(text, value);
  return text;
}

void AppendSizeText(std::string& text, std::int64_t value) {
  AppendNumber(text, value);
  text += " (0x";
  AppendHex(text, static_cast<std::uint64_t>(value), 1);
  text += ')';
}

std::string SizeText(std::int64_t value) {
  std::string text;
  AppendSizeText(text, value);
  return text;
}

std::string ByteCountText(std::int64_t count) {
  return count == 1 ? std::string("1 byte") : SizeText(count) + " bytes";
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

void AppendDensityText(std::string& text, int density) {
  switch (density) {
    case 0x00:
      text += "double density (MFM)";
      break;
    case 0x40:
      text += "single density (FM)";
      break;
    default:
      text += "density ";
      AppendHexByte(text, static_cast<unsigned>(density));
      break;
  }
}

std::string DensityText(int density) {
  std::string text;
  AppendDensityText(text, density);
  return text;
}

std::int64_t NominalSize(int n) {
  // 128 << 9 already exceeds the 16-bit data size field.
  return n >= 0 && n <= 9 ? std::int64_t{128} << n : -1;
}
