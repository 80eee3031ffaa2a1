// Runs a program as a separate process in a given working directory and collects what it
// wrote to standard output and standard error, byte for byte, and its exit status.
#ifndef TESTS_PROCESS_RUNNER_H_
#define TESTS_PROCESS_RUNNER_H_

#include <filesystem>
#include <string>
#include <vector>

namespace tasvek_test {

struct ProcessResult {
  int exitStatus = -1;  // -1 when the process did not exit normally
  std::string out;
  std::string err;
};

// When the environment variable TASVEK_TEST_LAUNCHER is set, its words (separated by spaces)
// are put before the program, so that the program runs under an emulator or a checker, for
// example "qemu-s390x -L /usr/s390x-linux-gnu" or "valgrind --error-exitcode=99".
ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& args,
                         const std::filesystem::path& workDir);

}  // namespace tasvek_test

#endif  // TESTS_PROCESS_RUNNER_H_
