// Prints the cost of one lseek on the given file in nanoseconds, the median of 21 rounds of
// 10000 calls. glibc's fseeko makes one for every seek of the stream, also inside its buffer,
// so this is what each seek of tasvek's reader to a track costs beyond the bare extractor.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

int main(int argc, char** argv) {
  if (argc != 2) {
    static_cast<void>(std::fputs("Usage: lseek_cost FILE\n", stderr));
    return 1;
  }
  const int fd = open(argv[1], O_RDONLY);
  if (fd < 0) {
    std::perror(argv[1]);
    return 1;
  }
  constexpr int kCalls = 10000;
  std::vector<double> rounds;
  for (int round = 0; round < 21; ++round) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kCalls; ++i) {
      if (lseek(fd, static_cast<off_t>(i % 4096), SEEK_SET) < 0) {
        std::perror(argv[1]);
        return 1;
      }
    }
    const auto end = std::chrono::steady_clock::now();
    rounds.push_back(std::chrono::duration<double, std::nano>(end - start).count() / kCalls);
  }
  std::sort(rounds.begin(), rounds.end());
  std::printf("%.0f\n", rounds[rounds.size() / 2]);
  close(fd);
  return 0;
}
