// d88fs's command line: its commands and options, each defined once in a table from which the
// parser, --help and the test of the man page's synopsis all come.
#ifndef D88FS_FS_OPTIONS_H_
#define D88FS_FS_OPTIONS_H_

#include <cstddef>
#include <string>
#include <vector>

#include "fs/file_system.h"

enum class FsCommand { kNone, kLs, kGet, kCheck, kPut, kRm, kNew };

enum class FsOptionId { kJson, kDisk, kFs, kMedia, kCpmDef, kDir, kForce, kType, kName };

struct FsOptionSpec {
  FsOptionId id;
  const char* name;      // "--disk", "-C"
  const char* argument;  // "N", or null for an option alone
  unsigned commands;     // the commands that take it: a bit for each FsCommand
  const char* help;
};

struct FsCommandSpec {
  FsCommand command;
  const char* name;
  const char* before;  // operands before the options ("KIND" for new), or ""
  const char* after;   // operands after them: "IMAGE [PATTERN...]"
  const char* help;
};

// The tables, in the order of the synopsis.
const std::vector<FsOptionSpec>& FsOptionTable();
const std::vector<FsCommandSpec>& FsCommandTable();

// What the command line asks for. `problem` is the usage failure in words, without the
// "d88fs: " in front, when there is one.
struct FsArguments {
  FsCommand command = FsCommand::kNone;
  bool help = false;
  bool version = false;
  bool json = false;
  bool force = false;
  int disk = 0;
  FsKind kind = FsKind::kNone;  // --fs, or kNone: detect
  std::string cpmDef;           // --cpm-def FILE[:NAME] as given, or empty
  std::string dir = ".";        // -C
  std::string media;            // --media: "2d", "2dd", "2hd", or empty for the kind's own
  FsFileType type = FsFileType::kBinary;  // --type, for the BASIC kinds
  std::string name;                       // --name
  std::vector<std::string> operands;      // IMAGE and the rest, in order
  std::string problem;
};

// Reads argv after the program's name: the command first (or --help, --version), then its
// options and operands in any order; after "--" every argument is an operand.
FsArguments ParseFsArguments(int argc, const char* const* argv);

// What --help prints: the synopsis of each command and each option's line.
std::string FsHelpText();

#endif  // D88FS_FS_OPTIONS_H_
