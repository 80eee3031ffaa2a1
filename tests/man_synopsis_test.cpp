// Each command's man page names in its SYNOPSIS exactly the options that the command's table
// defines, with --help and --version: an option added to a table and not to its page, or
// left on a page after it has gone from the table, fails here.
#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "cli/option_table.h"
#include "d88fs/fs_options.h"
#include "diff/d88diff_command.h"
#include "info/d88info_command.h"
#include "put/d88put_command.h"

namespace {

// The options of man/PAGE.1's SYNOPSIS, as its roff writes them ("\-\-disk").
std::set<std::string> SynopsisOptions(const std::string& page) {
  std::ifstream in(std::string(TASVEK_SOURCE_DIR) + "/man/" + page + ".1", std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  const std::string whole = text.str();
  const std::size_t from = whole.find(".SH SYNOPSIS");
  const std::size_t to = whole.find(".SH", from + 1);
  std::set<std::string> options;
  if (from == std::string::npos || to == std::string::npos) {
    ADD_FAILURE() << page << ".1 has a SYNOPSIS section";
    return options;
  }
  const std::string synopsis = whole.substr(from, to - from);
  std::size_t at = 0;
  while ((at = synopsis.find("\\-", at)) != std::string::npos) {
    std::size_t end = at;
    std::string option;
    while (end + 1 < synopsis.size() && synopsis.compare(end, 2, "\\-") == 0) {
      option += '-';
      end += 2;
    }
    for (;;) {
      if (end < synopsis.size() && std::isalnum(static_cast<unsigned char>(synopsis[end])) != 0) {
        option += synopsis[end++];
      } else if (option.size() > 2 && synopsis.compare(end, 2, "\\-") == 0) {
        option += '-';
        end += 2;
      } else {
        break;
      }
    }
    if (option != "--") {
      options.insert(option);
    }
    at = end;
  }
  return options;
}

// The options a command offers by its table: those --help shows, with --help and --version.
std::set<std::string> Offered(const CommandSpec& command) {
  std::set<std::string> options = {"--help", "--version"};
  for (const OptionSpec& o : command.options) {
    if (o.help != nullptr) {
      options.insert(o.name);
    }
  }
  return options;
}

std::set<std::string> OfferedByD88fs() {
  std::set<std::string> options = {"--help", "--version"};
  for (const FsOptionSpec& o : FsOptionTable()) {
    options.insert(o.name);
  }
  return options;
}

TEST(ManSynopsisTest, NamesExactlyTheOptionsOfEachCommandsTable) {
  struct Case {
    const char* page;
    std::set<std::string> table;
  };
  const std::vector<Case> cases = {
      {"tasvek", {}},  // one image and no option, not even --help
      {"d88info", Offered(D88InfoSpec())},
      {"d88diff", Offered(D88DiffSpec())},
      {"d88put", Offered(D88PutSpec())},
      {"d88fs", OfferedByD88fs()},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SynopsisOptions(c.page), c.table) << c.page;
  }
}

// The tables themselves, stated once here as the man pages state them, so that the test above
// cannot pass on a table and a page that have lost an option together.
TEST(ManSynopsisTest, TheTablesHoldTheCommandsOptions) {
  EXPECT_EQ(Offered(D88InfoSpec()), (std::set<std::string>{"--json", "--softlist", "--dat",
                                                           "--summary", "--help", "--version"}));
  EXPECT_EQ(Offered(D88DiffSpec()), (std::set<std::string>{"--json", "--help", "--version"}));
  EXPECT_EQ(Offered(D88PutSpec()),
            (std::set<std::string>{"--force", "--from", "--help", "--version"}));
}

}  // namespace
