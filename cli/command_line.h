// The command line as d88info, d88diff and d88put read it, from each command's option table:
// its options, --help, --version and "--", after which every argument is a file; and the
// messages that the commands give alike, on the command line, an image that cannot be opened
// and a report that cannot be written.
#ifndef CLI_COMMAND_LINE_H_
#define CLI_COMMAND_LINE_H_

#include <cstdio>
#include <string>
#include <vector>

#include "cli/option_table.h"
#include "d88/d88_reader.h"
#include "report/report_sink.h"

// An option of the table as the command line gives it, with its argument.
struct GivenOption {
  int id;
  std::string value;  // empty for an option alone
};

struct CommandLine {
  bool help = false;
  bool version = false;
  std::vector<GivenOption> given;  // in the order given
  std::vector<std::string> files;
  std::string unknown;       // the first argument that is no option, when there is one
  std::string missingValue;  // the first option given without its argument (the last argument)
};

// Reads `argv` after the command's name by the options of `command`. A lone "-" is a file name
// like any other; the argument after an option that takes one is its argument, whatever it is.
CommandLine ParseCommandLine(int argc, const char* const* argv, const CommandSpec& command);

// True when the command line gives option `id`.
bool Given(const CommandLine& line, int id);

// Writes `text` to the message stream, whatever becomes of it.
void Say(std::FILE* err, const std::string& text);

// "COMMAND: unknown option ARG" and the usage, when the command line names one; true then.
bool SayUnknownOption(const CommandLine& line, const CommandSpec& command, std::FILE* err);

// What --help prints (the usage) or else what --version prints.
std::string HelpOrVersion(const CommandLine& line, const CommandSpec& command);

// Opens the image at `path`; false, with "COMMAND: cannot open PATH: REASON" said, when it
// cannot be opened.
bool OpenOrSay(D88Reader& reader, const std::string& path, const char* command, std::FILE* err);

// Finishes the report; false, with "COMMAND: cannot write the report: REASON" said, when it
// or an earlier write failed, so that a report cut short by a full disk does not pass for a
// complete one.
bool FinishOrSay(ReportSink& sink, const char* command, std::FILE* err);

#endif  // CLI_COMMAND_LINE_H_
