/*
 * Writes the disk count and then a block of lines for each disk to the given stream. PrintDisk
 * asks for the start offset by index, but it has to select the disk before it reads the size,
 * name, media type and tracks, because those calls take no disk index and answer for the selected
 * disk.
 */
#include "info/disk_report.h"

#include <cinttypes>
#include <string>

#include "info/escaped_text.h"
#include "info/track_listing.h"

namespace {

// The media type byte in hex, with its usual name when it has one.
std::string MediaTypeText(int mediaType) {
  char text[16];
  static_cast<void>(std::snprintf(text, sizeof text, "0x%02X", static_cast<unsigned>(mediaType)));
  // The hex value is kept in front of the name, and a byte without a name, such as 0x30, is shown
  // as hex alone.
  switch (mediaType) {
    case 0x00:
      return std::string(text) + " (2D)";
    case 0x10:
      return std::string(text) + " (2DD)";
    case 0x20:
      return std::string(text) + " (2HD)";
    default:
      return text;
  }
}

void PrintDisk(D88Reader& reader, int index, std::FILE* out) {
  const std::int64_t start = reader.GetDiskStart(index);
  static_cast<void>(std::fprintf(out, "\ndisk %d\n  start: %" PRId64 " (0x%" PRIX64 ")\n", index,
                                 start, static_cast<std::uint64_t>(start)));
  // Open read this header in full; only a file cut short since then fails here.
  if (!reader.SelectDisk(index)) {
    static_cast<void>(std::fputs("  header: cannot be read\n", out));
    return;
  }
  const std::uint32_t size = reader.GetDiskSize();
  static_cast<void>(std::fprintf(out, "  size: %" PRIu32 " (0x%" PRIX32 ")\n", size, size));
  static_cast<void>(
      std::fprintf(out, "  name: \"%s\"\n", EscapedText(reader.GetDiskName()).c_str()));
  static_cast<void>(
      std::fprintf(out, "  media type: %s\n", MediaTypeText(reader.GetMediaType()).c_str()));
  // The listing prints its own lines and returns how many tracks it printed, so 0 means no line
  // has appeared yet.
  if (PrintTrackListing(reader, out) == 0) {
    static_cast<void>(std::fputs("  tracks: none\n", out));
  }
}

}  // namespace

void PrintDiskReport(D88Reader& reader, std::FILE* out) {
  static_cast<void>(std::fprintf(out, "disks: %d\n", reader.GetDiskCount()));
  for (int index = 0; index < reader.GetDiskCount(); ++index) {
    PrintDisk(reader, index, out);
  }
}
