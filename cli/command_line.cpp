#include "cli/command_line.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "report/escaped_text.h"
#include "tasvek_version.h"

namespace {

const OptionSpec* OptionNamed(const CommandSpec& command, const std::string& name) {
  for (const OptionSpec& o : command.options) {
    if (name == o.name) {
      return &o;
    }
  }
  return nullptr;
}

}  // namespace

CommandLine ParseCommandLine(int argc, const char* const* argv, const CommandSpec& command) {
  CommandLine line;
  bool optionsEnded = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const OptionSpec* o = nullptr;
    if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
      line.files.push_back(arg);
    } else if (arg == "--") {
      optionsEnded = true;
    } else if (arg == "--help") {
      line.help = true;
    } else if (arg == "--version") {
      line.version = true;
    } else if ((o = OptionNamed(command, arg)) == nullptr) {
      if (line.unknown.empty()) {
        line.unknown = arg;
      }
    } else if (o->argument == nullptr) {
      line.given.push_back({o->id, ""});
    } else if (i + 1 < argc) {
      line.given.push_back({o->id, argv[++i]});
    } else if (line.missingValue.empty()) {
      line.missingValue = arg;
    }
  }
  return line;
}

bool Given(const CommandLine& line, int id) {
  return std::any_of(line.given.begin(), line.given.end(),
                     [id](const GivenOption& g) { return g.id == id; });
}

void Say(std::FILE* err, const std::string& text) {
  static_cast<void>(std::fputs(text.c_str(), err));
}

bool SayUnknownOption(const CommandLine& line, const CommandSpec& command, std::FILE* err) {
  if (line.unknown.empty()) {
    return false;
  }
  Say(err, std::string(command.name) + ": unknown option " + EscapedText(line.unknown.c_str()) +
               "\n" + HelpText(command));
  return true;
}

std::string HelpOrVersion(const CommandLine& line, const CommandSpec& command) {
  return line.help ? HelpText(command) : std::string(command.name) + ' ' + kTasvekVersion + "\n";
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
