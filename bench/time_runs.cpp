// Times two programs side by side: runs each on the same image ROUNDS times (program B with
// one more argument after the image when ARG_B is given), alternating which goes first, each
// in its own working directory with standard output to a file there, and prints the median
// wall time of each in microseconds, then the shortest of each: on a busy machine the median
// carries the waits for a core, the shortest run hardly any. Only the span from spawn to exit
// is timed, so that nothing of the timer's own work falls into it.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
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
bool TimeOneRun(const std::string& program, const std::string& image, const std::string& extra,
                const std::string& dir, RunTime& time) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
  posix_spawn_file_actions_addopen(&actions, 1, "stdout", O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::string programCopy = program;
  std::string imageCopy = image;
  std::string extraCopy = extra;
  char* argv[] = {programCopy.data(), imageCopy.data(),
                  extraCopy.empty() ? nullptr : extraCopy.data(), nullptr};
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  int status = 1;
  rusage usage{};
  const bool ran = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ) == 0 &&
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

}  // namespace

int main(int argc, char** argv) {
  if (argc != 7 && argc != 8) {
    static_cast<void>(std::fputs(
        "Usage: time_runs ROUNDS IMAGE PROGRAM_A DIR_A PROGRAM_B DIR_B [ARG_B]\n", stderr));
    return 1;
  }
  const long rounds = std::strtol(argv[1], nullptr, 10);
  if (rounds < 1) {
    static_cast<void>(std::fputs("time_runs: ROUNDS must be at least 1\n", stderr));
    return 1;
  }
  const std::string image = argv[2];
  const std::string programs[2] = {argv[3], argv[5]};
  const std::string dirs[2] = {argv[4], argv[6]};
  const std::string extras[2] = {"", argc == 8 ? argv[7] : ""};
  std::vector<double> wall[2];
  std::vector<double> processor[2];
  for (int round = 0; round < rounds; ++round) {
    for (int k = 0; k < 2; ++k) {
      const int which = (round + k) % 2;
      RunTime time;
      if (!TimeOneRun(programs[which], image, extras[which], dirs[which], time)) {
        static_cast<void>(std::fprintf(stderr, "time_runs: %s failed on %s\n",
                                       programs[which].c_str(), image.c_str()));
        return 1;
      }
      wall[which].push_back(time.wall);
      processor[which].push_back(time.processor);
    }
  }
  std::printf("%.1f %.1f %.1f %.1f %.1f %.1f\n", Median(wall[0]), Median(wall[1]),
              *std::min_element(wall[0].begin(), wall[0].end()),
              *std::min_element(wall[1].begin(), wall[1].end()), Median(processor[0]),
              Median(processor[1]));
  return 0;
}
