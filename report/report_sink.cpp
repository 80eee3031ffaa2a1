#include "report/report_sink.h"

#include <cerrno>

namespace {

void Fail(ReportSink& sink) {
  sink.failed = true;
  // A stream that fails without saying why still must not pass for one that worked.
  sink.error = errno != 0 ? errno : EIO;
}

}  // namespace

bool Emit(ReportSink& sink, const std::string& text) {
  if (sink.failed) {
    return false;
  }
  errno = 0;
  if (std::fwrite(text.data(), 1, text.size(), sink.file) != text.size() ||
      std::ferror(sink.file) != 0) {
    Fail(sink);
  }
  return !sink.failed;
}

bool EmitPiece(ReportSink& sink, std::string& text) {
  const bool written = Emit(sink, text);
  text.clear();
  return written;
}

bool Finish(ReportSink& sink) {
  if (sink.failed) {
    return false;
  }
  errno = 0;
  if (std::fflush(sink.file) != 0 || std::ferror(sink.file) != 0) {
    Fail(sink);
  }
  return !sink.failed;
}
