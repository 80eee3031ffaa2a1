// Times two command lines side by side: runs each ROUNDS times, alternating which goes first,
// each in its own working directory with standard output to a file there, and prints the
// median wall time of each in microseconds, then the shortest of each, then the median
// processor time of each: on a busy machine the median carries the waits for a core, the
// shortest run hardly any. Only the span from spawn to exit is timed, so that nothing of the
// timer's own work falls into it. A PROGRAM without a slash is looked up in PATH (`mdir`); a
// relative name or argument is taken in the command's own directory. With --empty NAME, the
// folder NAME in each working directory is removed and made again, empty, before each run,
// outside the time: for commands that write into a folder of their own.
//
//   time_commands [--empty NAME] ROUNDS DIR_A DIR_B -- PROGRAM_A ARGS... -- PROGRAM_B ARGS...
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace {

struct RunTime {
  double wall = 0;       // microseconds from spawn to exit
  double processor = 0;  // microseconds of user and system time of the process
};

double Microseconds(const timeval& t) {
  return 1e6 * static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec);
}

// One run; false when it could not be started or did not exit with status 0.
bool TimeOneRun(std::vector<std::string> args, const std::string& dir, RunTime& time) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
  posix_spawn_file_actions_addopen(&actions, 1, "stdout", O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::vector<char*> argv;
  argv.reserve(args.size() + 1);
  for (std::string& arg : args) {
    argv.push_back(arg.data());
  }
  argv.push_back(nullptr);
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  int status = 1;
  rusage usage{};
  const bool ran =
      posix_spawnp(&pid, args[0].c_str(), &actions, nullptr, argv.data(), environ) == 0 &&
      wait4(pid, &status, 0, &usage) == pid;
  const auto end = std::chrono::steady_clock::now();
  posix_spawn_file_actions_destroy(&actions);
  time.wall = std::chrono::duration<double, std::micro>(end - start).count();
  time.processor = Microseconds(usage.ru_utime) + Microseconds(usage.ru_stime);
  return ran && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t mid = values.size() / 2;
  return values.size() % 2 == 1 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

// The folder `name` in `dir` removed and made again, empty; false when it cannot be.
bool EmptyFolder(const std::string& dir, const std::string& name) {
  const std::filesystem::path folder = std::filesystem::path(dir) / name;
  std::error_code error;
  std::filesystem::remove_all(folder, error);
  return !error && std::filesystem::create_directory(folder, error) && !error;
}

}  // namespace

int main(int argc, char** argv) {
  std::string empty;
  if (argc >= 3 && std::strcmp(argv[1], "--empty") == 0) {
    empty = argv[2];
    argc -= 2;
    argv += 2;
  }
  std::vector<std::string> commands[2];
  int which = -1;
  for (int i = 4; i < argc; ++i) {
    if (std::strcmp(argv[i], "--") == 0 && which < 1) {
      ++which;
    } else if (which >= 0) {
      commands[which].push_back(argv[i]);
    }
  }
  if (argc < 4 || which != 1 || commands[0].empty() || commands[1].empty()) {
    static_cast<void>(
        std::fputs("Usage: time_commands [--empty NAME] ROUNDS DIR_A DIR_B -- PROGRAM_A ARGS... -- "
                   "PROGRAM_B ARGS...\n",
                   stderr));
    return 1;
  }
  const long rounds = std::strtol(argv[1], nullptr, 10);
  if (rounds < 1) {
    static_cast<void>(std::fputs("time_commands: ROUNDS must be at least 1\n", stderr));
    return 1;
  }
  const std::string dirs[2] = {argv[2], argv[3]};
  std::vector<double> wall[2];
  std::vector<double> processor[2];
  for (long round = 0; round < rounds; ++round) {
    for (long k = 0; k < 2; ++k) {
      const auto at = static_cast<std::size_t>((round + k) % 2);
      RunTime time;
      if (!empty.empty() && !EmptyFolder(dirs[at], empty)) {
        static_cast<void>(std::fprintf(stderr, "time_commands: cannot empty %s/%s\n",
                                       dirs[at].c_str(), empty.c_str()));
        return 1;
      }
      if (!TimeOneRun(commands[at], dirs[at], time)) {
        static_cast<void>(
            std::fprintf(stderr, "time_commands: %s failed\n", commands[at][0].c_str()));
        return 1;
      }
      wall[at].push_back(time.wall);
      processor[at].push_back(time.processor);
    }
  }
  std::printf("%.1f %.1f %.1f %.1f %.1f %.1f\n", Median(wall[0]), Median(wall[1]),
              *std::min_element(wall[0].begin(), wall[0].end()),
              *std::min_element(wall[1].begin(), wall[1].end()), Median(processor[0]),
              Median(processor[1]));
  return 0;
}
