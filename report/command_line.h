// The command line as d88info and d88diff read it: the options they share (--json, --help,
// --version and "--", after which every argument is a file), each command's own options, and
// the messages they give alike.
#ifndef REPORT_COMMAND_LINE_H_
#define REPORT_COMMAND_LINE_H_

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "d88/d88_reader.h"
#include "report/report_sink.h"

struct CommandLine {
  bool json = false;
  bool help = false;
  bool version = false;
  std::vector<std::string> files;
  std::string unknown;  // the first argument that is no option, when there is one
};

// A command's own options: given an argument that starts with "-" and is no shared option, and
// the argument after it (null at the end), returns how many arguments the option takes: 0 when
// it is none of the command's, 1 for the option alone, 2 with the argument after it.
using OwnOptions = std::function<int(const std::string& option, const char* next)>;

// Reads `argv` after the command's name. A lone "-" is a file name like any other.
CommandLine ParseCommandLine(int argc, const char* const* argv, const OwnOptions& own);

// Writes `text` to the message stream, whatever becomes of it.
void Say(std::FILE* err, const std::string& text);

// "COMMAND: unknown option ARG" and the usage, when the command line names one; true then.
bool SayUnknownOption(const CommandLine& line, const char* command, const char* usage,
                      std::FILE* err);

// What --help prints (the usage) or else what --version prints.
std::string HelpOrVersion(const CommandLine& line, const char* command, const char* usage);

// Opens the image at `path`; false, with "COMMAND: cannot open PATH: REASON" said, when it
// cannot be opened.
bool OpenOrSay(D88Reader& reader, const std::string& path, const char* command, std::FILE* err);

// Finishes the report; false, with "COMMAND: cannot write the report: REASON" said, when it
// or an earlier write failed, so that a report cut short by a full disk does not pass for a
// complete one.
bool FinishOrSay(ReportSink& sink, const char* command, std::FILE* err);

#endif  // REPORT_COMMAND_LINE_H_
