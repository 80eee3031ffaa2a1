#include "report/command_line.h"

#include <cerrno>
#include <cstring>

#include "report/escaped_text.h"
#include "tasvek_version.h"

CommandLine ParseCommandLine(int argc, const char* const* argv, const OwnOptions& own) {
  CommandLine line;
  bool optionsEnded = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
      line.files.push_back(arg);
    } else if (arg == "--") {
      optionsEnded = true;
    } else if (arg == "--json") {
      line.json = true;
    } else if (arg == "--help") {
      line.help = true;
    } else if (arg == "--version") {
      line.version = true;
    } else {
      const int taken = own ? own(arg, i + 1 < argc ? argv[i + 1] : nullptr) : 0;
      if (taken == 0 && line.unknown.empty()) {
        line.unknown = arg;
      }
      i += taken > 1 ? 1 : 0;
    }
  }
  return line;
}

void Say(std::FILE* err, const std::string& text) {
  static_cast<void>(std::fputs(text.c_str(), err));
}

bool SayUnknownOption(const CommandLine& line, const char* command, const char* usage,
                      std::FILE* err) {
  if (line.unknown.empty()) {
    return false;
  }
  Say(err, std::string(command) + ": unknown option " + EscapedText(line.unknown.c_str()) + "\n" +
               usage);
  return true;
}

std::string HelpOrVersion(const CommandLine& line, const char* command, const char* usage) {
  return line.help ? std::string(usage) : std::string(command) + ' ' + kTasvekVersion + "\n";
}

bool OpenOrSay(D88Reader& reader, const std::string& path, const char* command, std::FILE* err) {
  errno = 0;
  if (reader.Open(path.c_str())) {
    return true;
  }
  const int error = errno;
  Say(err, std::string(command) + ": cannot open " + EscapedText(path.c_str()) + ": " +
               std::strerror(error) + "\n");
  return false;
}

bool FinishOrSay(ReportSink& sink, const char* command, std::FILE* err) {
  if (Finish(sink)) {
    return true;
  }
  Say(err, std::string(command) + ": cannot write the report: " + std::strerror(sink.error) + "\n");
  return false;
}
