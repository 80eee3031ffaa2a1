#include "cli/option_table.h"

namespace {

// "--softlist FILE", as the usage line and --help write an option.
std::string WithArgument(const OptionSpec& o) {
  return o.argument != nullptr ? std::string(o.name) + ' ' + o.argument : std::string(o.name);
}

}  // namespace

void AppendHelpLine(std::string& text, const std::string& head, const char* help,
                    std::size_t column) {
  text += head;
  text.append(head.size() < column ? column - head.size() : 1, ' ');
  text += help;
  text += '\n';
}

void AppendFrameHelpLines(std::string& text, const char* laterArguments, std::size_t column) {
  AppendHelpLine(text, "  --help", "show this help and exit", column);
  AppendHelpLine(text, "  --version", "show the version and exit", column);
  AppendHelpLine(
      text, "  --",
      (std::string("end of the options: every later argument is ") + laterArguments).c_str(),
      column);
}

std::string HelpText(const CommandSpec& command) {
  std::string text = std::string("Usage: ") + command.name;
  for (const OptionSpec& o : command.options) {
    if (o.help != nullptr) {
      text += " [" + WithArgument(o) + "]" + (o.repeats ? "..." : "");
    }
  }
  text += std::string(" ") + command.operands + "\n" + command.about + "\n";
  for (const OptionSpec& o : command.options) {
    if (o.help != nullptr) {
      AppendHelpLine(text, "  " + WithArgument(o), o.help, command.helpColumn);
    }
  }
  AppendFrameHelpLines(text, command.laterArguments, command.helpColumn);
  return text;
}
