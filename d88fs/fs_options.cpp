#include "d88fs/fs_options.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "cli/option_table.h"
#include "report/escaped_text.h"
#include "report/fs_words.h"

namespace {

constexpr unsigned Bit(FsCommand c) { return 1U << static_cast<unsigned>(c); }

constexpr unsigned kLs = Bit(FsCommand::kLs);
constexpr unsigned kGet = Bit(FsCommand::kGet);
constexpr unsigned kCheck = Bit(FsCommand::kCheck);
constexpr unsigned kPut = Bit(FsCommand::kPut);
constexpr unsigned kRm = Bit(FsCommand::kRm);
constexpr unsigned kNew = Bit(FsCommand::kNew);
constexpr unsigned kOnImage = kLs | kGet | kCheck | kPut | kRm;

// The column in which --help starts an option's words.
constexpr std::size_t kHelpColumn = 24;

std::string Quoted(const std::string& text) { return "\"" + EscapedText(text.c_str()) + "\""; }

const FsCommandSpec* CommandNamed(const std::string& name) {
  for (const FsCommandSpec& c : FsCommandTable()) {
    if (name == c.name) {
      return &c;
    }
  }
  return nullptr;
}

const FsCommandSpec& SpecOf(FsCommand command) {
  for (const FsCommandSpec& c : FsCommandTable()) {
    if (c.command == command) {
      return c;
    }
  }
  return FsCommandTable().front();
}

const FsOptionSpec* OptionNamed(const std::string& name) {
  for (const FsOptionSpec& o : FsOptionTable()) {
    if (name == o.name) {
      return &o;
    }
  }
  return nullptr;
}

// A disk number: decimal digits alone, from 0 to INT_MAX.
bool ReadDiskNumber(const std::string& text, int& disk) {
  if (text.empty() || text.size() > 10 ||
      text.find_first_not_of("0123456789") != std::string::npos) {
    return false;
  }
  const long long value = std::strtoll(text.c_str(), nullptr, 10);
  if (value > INT_MAX) {
    return false;
  }
  disk = static_cast<int>(value);
  return true;
}

// Takes the value of option `o`; the problem in words when it is not one the option takes.
std::string TakeValue(const FsOptionSpec& o, const std::string& value, FsArguments& a) {
  switch (o.id) {
    case FsOptionId::kDisk:
      return ReadDiskNumber(value, a.disk)
                 ? ""
                 : "--disk takes a disk number from 0, not " + Quoted(value);
    case FsOptionId::kFs:
      return FsKindOfName(value, a.kind)
                 ? ""
                 : "--fs takes n88, fat12, hu, fbasic or cpm, not " + Quoted(value);
    case FsOptionId::kCpmDef:
      a.cpmDef = value;
      return "";
    case FsOptionId::kDir:
      a.dir = value;
      return "";
    case FsOptionId::kMedia:
      a.media = value;
      return value == "2d" || value == "2dd" || value == "2hd"
                 ? ""
                 : "--media takes 2d, 2dd or 2hd, not " + Quoted(value);
    case FsOptionId::kType:
      if (value == "ascii" || value == "binary" || value == "basic") {
        a.type = value == "ascii"    ? FsFileType::kAscii
                 : value == "binary" ? FsFileType::kBinary
                                     : FsFileType::kBasic;
        return "";
      }
      return "--type takes ascii, binary or basic, not " + Quoted(value);
    case FsOptionId::kName:
      a.name = value;
      return "";
    case FsOptionId::kJson:
    case FsOptionId::kForce:
    default:
      return "";
  }
}

void TakeFlag(const FsOptionSpec& o, FsArguments& a) {
  if (o.id == FsOptionId::kJson) {
    a.json = true;
  } else if (o.id == FsOptionId::kForce) {
    a.force = true;
  }
}

// The operands the command needs, checked once every argument is read.
std::string OperandProblem(const FsArguments& a) {
  const std::size_t count = a.operands.size();
  switch (a.command) {
    case FsCommand::kLs:
    case FsCommand::kGet:
      return count == 0 ? std::string(SpecOf(a.command).name) + " needs an IMAGE" : "";
    case FsCommand::kCheck:
      return count == 1 ? "" : "check takes one IMAGE and no PATTERN";
    case FsCommand::kPut:
      return count >= 3 ? "" : "put needs an IMAGE, an OUTPUT and a FILE at least";
    case FsCommand::kRm:
      return count >= 3 ? "" : "rm needs an IMAGE, an OUTPUT and a PATTERN at least";
    case FsCommand::kNew:
      return count == 2 ? "" : "new takes a KIND and an OUTPUT";
    default:
      return "";
  }
}

// Takes the option `arg` of `command`, with `next` the argument after it (null at the end);
// returns how many arguments after it it took (0 or 1). Says a problem in `a.problem`.
int TakeOption(const FsCommandSpec& command, const std::string& arg, const char* next,
               FsArguments& a) {
  if (arg == "--help" || arg == "--version") {
    (arg == "--help" ? a.help : a.version) = true;
    return 0;
  }
  const FsOptionSpec* o = OptionNamed(arg);
  if (o == nullptr) {
    a.problem = "unknown option " + Quoted(arg) + " (d88fs --help shows them)";
    return 0;
  }
  if ((o->commands & Bit(command.command)) == 0) {
    a.problem = std::string(command.name) + " takes no option " + arg;
    return 0;
  }
  if (o->argument == nullptr) {
    TakeFlag(*o, a);
    return 0;
  }
  if (next == nullptr) {
    a.problem = arg + " needs " + o->argument;
    return 0;
  }
  a.problem = TakeValue(*o, next, a);
  return 1;
}

}  // namespace

const std::vector<FsOptionSpec>& FsOptionTable() {
  static const std::vector<FsOptionSpec> table = {
      {FsOptionId::kJson, "--json", nullptr, kLs | kCheck, "JSON Lines, one document a disk"},
      {FsOptionId::kDisk, "--disk", "N", kOnImage, "the disk of a multi-disk image (default 0)"},
      {FsOptionId::kFs, "--fs", "KIND", kOnImage,
       "read the disk as KIND and say what does not fit"},
      {FsOptionId::kMedia, "--media", "2d|2dd|2hd", kNew, "the new disk's media"},
      {FsOptionId::kCpmDef, "--cpm-def", "FILE[:NAME]", kOnImage | kNew,
       "a CP/M layout in cpmtools' diskdefs syntax"},
      {FsOptionId::kDir, "-C", "DIR", kGet, "write the files under DIR (default .)"},
      {FsOptionId::kForce, "--force", nullptr, kGet | kPut | kRm,
       "get: over files, broken chains; put, rm: read-only files"},
      {FsOptionId::kType, "--type", "ascii|binary|basic", kPut,
       "put: the BASIC kinds' file type (default binary)"},
      {FsOptionId::kName, "--name", "NAME", kNew, "the new disk's name"},
  };
  return table;
}

const std::vector<FsCommandSpec>& FsCommandTable() {
  static const std::vector<FsCommandSpec> table = {
      {FsCommand::kLs, "ls", "", "IMAGE [PATTERN...]", "list the files"},
      {FsCommand::kGet, "get", "", "IMAGE [PATTERN...]", "write the files under DIR"},
      {FsCommand::kCheck, "check", "", "IMAGE", "check chains, copies and counts"},
      {FsCommand::kPut, "put", "", "IMAGE OUTPUT FILE...", "put the files into a copy"},
      {FsCommand::kRm, "rm", "", "IMAGE OUTPUT PATTERN...", "remove the files in a copy"},
      {FsCommand::kNew, "new", "KIND", "OUTPUT", "make a blank disk"},
  };
  return table;
}

FsArguments ParseFsArguments(int argc, const char* const* argv) {
  FsArguments a;
  if (argc < 2) {
    a.problem = "name a command: ls, get, check, put, rm or new (d88fs --help shows them)";
    return a;
  }
  const std::string first = argv[1];
  if (first == "--help" || first == "--version") {
    a.help = first == "--help";
    a.version = !a.help;
    return a;
  }
  const FsCommandSpec* command = CommandNamed(first);
  if (command == nullptr) {
    a.problem = "unknown command " + Quoted(first) + " (d88fs --help shows them)";
    return a;
  }
  a.command = command->command;
  bool optionsEnded = false;
  for (int i = 2; i < argc && a.problem.empty(); ++i) {
    const std::string arg = argv[i];
    if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
      a.operands.push_back(arg);
    } else if (arg == "--") {
      optionsEnded = true;
    } else {
      i += TakeOption(*command, arg, i + 1 < argc ? argv[i + 1] : nullptr, a);
    }
  }
  if (!a.problem.empty()) {
    return a;
  }
  if (!a.help && !a.version) {
    a.problem = OperandProblem(a);
  }
  return a;
}

std::string FsHelpText() {
  std::string text;
  bool first = true;
  for (const FsCommandSpec& c : FsCommandTable()) {
    text += first ? "Usage: d88fs " : "       d88fs ";
    first = false;
    text += c.name;
    text.append(6 - std::string(c.name).size(), ' ');
    if (c.before[0] != '\0') {
      text += std::string(c.before) + ' ';
    }
    for (const FsOptionSpec& o : FsOptionTable()) {
      if ((o.commands & Bit(c.command)) != 0) {
        text += std::string("[") + o.name +
                (o.argument != nullptr ? std::string(" ") + o.argument : "") + "] ";
      }
    }
    text += c.after;
    text += '\n';
  }
  text +=
      "Lists, extracts, checks and writes the files of the file system on a disk of a D88\n"
      "image: N88-BASIC, MS-DOS FAT12, Hu-BASIC, F-BASIC or CP/M, detected unless --fs\n"
      "names it. PATTERN: shell wildcards (* ? [...]) matched against the path; a directory\n"
      "that matches brings the files under it. put and rm write a proved copy as OUTPUT,\n"
      "never over IMAGE; new writes a blank disk of KIND.\n"
      "Exit status 0 when all went well, else 1.\n"
      "\n";
  for (const FsOptionSpec& o : FsOptionTable()) {
    AppendHelpLine(
        text,
        std::string("  ") + o.name + (o.argument != nullptr ? std::string(" ") + o.argument : ""),
        o.help, kHelpColumn);
  }
  AppendFrameHelpLines(text, "an operand", kHelpColumn);
  return text;
}
