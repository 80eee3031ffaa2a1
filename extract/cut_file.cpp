#include "extract/cut_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "cut/cut_run.h"
#include "cut/cut_table.h"

namespace {

// The one working buffer, reused by every entry.
unsigned char cutBuffer[kCutBufferSize];

void ReportWriteFailure(std::FILE* err, const char* name, const char* reason) {
  // Standard error is the last place to report to, so its own failure goes unreported.
  static_cast<void>(std::fprintf(err, "tasvek: cannot write %s: %s\n", name, reason));
}

}  // namespace

CutResult CutFile(D88Reader& reader, const char* name, int track, int c, int h, int r, int n,
                  int offset, int length, std::FILE* log, std::FILE* err) {
  if (ReadRunAsWritten(reader, d88::RunPosition{track, c, h, r}, n, offset, length, cutBuffer) ==
      0) {
    return CutResult::kNothingRead;
  }

  static_cast<void>(std::fprintf(log, "cutting ... %s\n", name));
  // Into a file or a pipe, standard output is fully buffered: the line must be out before the
  // file exists, so that a log shows each message after its own line.
  static_cast<void>(std::fflush(log));
  // Opening the image itself for writing, under its own name or through a link, would
  // truncate it before the later entries are read from it.
  if (reader.IsOpenImage(name)) {
    ReportWriteFailure(err, name, "it is the image being read");
    return CutResult::kWriteFailed;
  }
  errno = 0;
  std::FILE* out = std::fopen(name, "wb");
  if (out == nullptr) {
    ReportWriteFailure(err, name, std::strerror(errno));
    return CutResult::kWriteFailed;
  }
  // Unbuffered, so that the file is written with one write from cutBuffer: a stream buffer
  // would only split it and cost a look at the file to size itself. A buffered stream that
  // refuses it writes the same bytes.
  static_cast<void>(std::setvbuf(out, nullptr, _IONBF, 0));
  const std::size_t size = static_cast<std::size_t>(length);
  const bool wrote = std::fwrite(cutBuffer + offset, 1, size, out) == size;
  const int writeError = errno;
  const bool closed = std::fclose(out) == 0;
  if (!wrote || !closed) {
    ReportWriteFailure(err, name, std::strerror(wrote ? errno : writeError));
    return CutResult::kWriteFailed;
  }
  return CutResult::kWritten;
}
