#include "extract/tasvek_command.h"

#include <cstdio>

#include "cut/cut_run.h"
#include "cut/cut_table.h"
#include "extract/cut_file.h"

namespace {

// tasvek takes no option: its command line is one image, and this is all its usage says.
constexpr char kUsageMessage[] = "Usage: tasvek [d88file]\n";

// "The file cannot be opened." in Shift_JIS, written as bytes so that no source encoding can
// change it.
constexpr char kOpenFailedMessage[] =
    "\x83\x74\x83\x40\x83\x43\x83\x8B\x82\xF0\x83\x49\x81\x5B\x83\x76\x83\x93\x82\xC5\x82\xAB"
    "\x82\xDC\x82\xB9\x82\xF1\x2E\x0A";
static_assert(sizeof kOpenFailedMessage == 30 + 1, "30 Shift_JIS bytes");

// Cuts every file of the cut table out of the image `reader` has open.
int CutEveryFile(D88Reader& reader, std::FILE* out, std::FILE* err) {
  PrepareCut(reader);
  int status = 0;
  for (int i = 0; i < kCutEntryCount; ++i) {
    const CutEntry& entry = kCutTable[i];
    const d88::RunPosition first = FirstSectorOf(entry);
    const CutResult result = CutFile(reader, entry.name, first.track, first.c, first.h, first.r,
                                     kCutSizeCode, entry.offset, entry.length, out, err);
    if (result == CutResult::kWriteFailed) {
      status = 1;
    }
  }
  return status;
}

}  // namespace

int RunTasvek(D88Reader& reader, int argc, const char* const* argv) {
  if (argc != 2) {
    static_cast<void>(std::fputs(kUsageMessage, stderr));
    return 1;
  }
  if (!reader.Open(argv[1])) {
    static_cast<void>(std::fputs(kOpenFailedMessage, stderr));
    return 1;
  }
  return CutEveryFile(reader, stdout, stderr);
}

int RunTasvekOnBytes(D88Reader& reader, const Source& image, Io io) {
  int status = 1;
  if (!reader.OpenMemory(image.data, image.size)) {
    static_cast<void>(std::fputs(kOpenFailedMessage, io.err));
  } else {
    status = CutEveryFile(reader, io.out, io.err);
  }
  // The caller's bytes may go once the command is done.
  static_cast<void>(reader.Open(nullptr));
  return status;
}
