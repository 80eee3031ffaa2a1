#include "info/d88info_command.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "info/cut_report.h"
#include "info/disk_report.h"

int RunD88Info(D88Reader& reader, int argc, const char* const* argv) {
  if (argc != 2) {
    static_cast<void>(std::fputs("Usage: d88info IMAGE\n", stderr));
    return 1;
  }
  errno = 0;
  if (!reader.Open(argv[1])) {
    static_cast<void>(
        std::fprintf(stderr, "d88info: cannot open %s: %s\n", argv[1], std::strerror(errno)));
    return 1;
  }
  PrintDiskReport(reader, stdout);
  PrintCutReport(reader, stdout);
  // A report cut short by a full disk must not pass for a complete one.
  if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
    static_cast<void>(
        std::fprintf(stderr, "d88info: cannot write the report: %s\n", std::strerror(errno)));
    return 1;
  }
  return 0;
}
