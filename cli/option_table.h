// A command's options, each defined once: the parser reads the command line from this table,
// and --help and the usage line are written from it, so that neither can name an option the
// other does not know.
#ifndef CLI_OPTION_TABLE_H_
#define CLI_OPTION_TABLE_H_

#include <cstddef>
#include <string>
#include <vector>

struct OptionSpec {
  int id;                // the command's own name for it (a value of its enum)
  const char* name;      // "--softlist"
  const char* argument;  // "FILE", or null for an option alone
  const char* help;      // its line in --help; null for one taken but neither shown nor offered
  bool repeats;          // "[--dat FILE]..." in the usage line
};

struct CommandSpec {
  const char* name;            // "d88info"
  const char* operands;        // "IMAGE...", after the options in the usage line
  const char* about;           // the lines between the usage line and the options, each ending "\n"
  const char* laterArguments;  // what every argument after "--" is: "an image"
  std::size_t helpColumn;      // the column in which --help starts an option's words
  std::vector<OptionSpec> options;  // in the order of the usage line and of --help
};

// Appends --help's line of an option: `head` ("  --dat FILE"), spaces up to `column` (at least
// one), then its words.
void AppendHelpLine(std::string& text, const std::string& head, const char* help,
                    std::size_t column);

// Appends the lines of --help, --version and "--", which every command takes alike.
void AppendFrameHelpLines(std::string& text, const char* laterArguments, std::size_t column);

// What --help prints, and the usage a wrong command line is answered with: the usage line, the
// command's words about itself, each option's line, then --help, --version and "--".
std::string HelpText(const CommandSpec& command);

#endif  // CLI_OPTION_TABLE_H_
