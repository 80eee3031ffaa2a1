// The entry points of the browser page's worker: tasvek, d88info and d88put give what they give
// from a command line. tasvek and d88info read the image from the bytes that the worker has put
// into the module's memory; d88put, which takes only paths, reads it from the in-memory file
// system. tasvek cuts into, and d88put takes its files from, the working directory that the
// worker has chosen; what they print goes to the worker's standard output and error.
#include <emscripten/emscripten.h>

#include <cstddef>
#include <cstdio>

#include "d88/d88_reader.h"
#include "dumps/archive_members.h"
#include "extract/tasvek_command.h"
#include "info/d88info_command.h"
#include "put/d88put_command.h"

namespace {

D88Reader cutReader;
D88Reader reportReader;
D88Reader putReader;

// The commands leave their output in the stream buffers when they return; the worker reads it
// at once. Closing the image lets the worker delete or free it.
int Finish(D88Reader& reader, int status) {
  static_cast<void>(reader.Open(nullptr));
  static_cast<void>(std::fflush(stdout));
  static_cast<void>(std::fflush(stderr));
  return status;
}

}  // namespace

extern "C" {

// tasvek IMAGE in the current working directory, for a file IMAGE of the `size` bytes at
// `image`; returns its exit status.
EMSCRIPTEN_KEEPALIVE int WebCut(const unsigned char* image, std::size_t size) {
  return Finish(cutReader, RunTasvekOnBytes(cutReader, image, size, stdout, stderr));
}

// d88info --json NAME, for a file NAME of the `size` bytes at `image`; returns its exit status.
EMSCRIPTEN_KEEPALIVE int WebReport(const char* name, const unsigned char* image, std::size_t size) {
  return Finish(reportReader,
                ReportD88InfoOnBytes(reportReader, true, name, image, size, stdout, stderr));
}

// d88put IMAGE OUTPUT, or d88put --force IMAGE OUTPUT when `force` is not 0, in the current
// working directory, which holds the files to put back; returns its exit status.
EMSCRIPTEN_KEEPALIVE int WebPut(const char* imagePath, const char* outputPath, int force) {
  if (force != 0) {
    const char* const argv[] = {"d88put", "--force", imagePath, outputPath, nullptr};
    return Finish(putReader, RunD88Put(putReader, 4, argv));
  }
  const char* const argv[] = {"d88put", imagePath, outputPath, nullptr};
  return Finish(putReader, RunD88Put(putReader, 3, argv));
}

// d88info's limits on an archive, which the worker keeps to as it unpacks one: the bytes of
// one member, and the bytes unpacked and the members looked at over the whole archive.
EMSCRIPTEN_KEEPALIVE double WebMemberLimit() { return static_cast<double>(kMaxMemberSize); }
EMSCRIPTEN_KEEPALIVE double WebArchiveByteBudget() { return static_cast<double>(kMaxArchiveBytes); }
EMSCRIPTEN_KEEPALIVE double WebArchiveMemberBudget() { return kMaxArchiveMembers; }

}  // extern "C"
