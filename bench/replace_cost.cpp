// What writing the files of bench/d88fs-against-mtools costs by each way, with nothing else
// around it: 4 folders of 50 files of the script's sizes (50 to 7,890 bytes), written in one
// process, each way in turn for ROUNDS rounds. Prints, for each way, the median microseconds of
// a round of 200 files:
//   in place    open with O_TRUNC, write, close (mcopy -o: half written on a signal)
//   replaced    look at the name, a new file under a temporary name (signals held while it is
//               made), write, close, rename over the file there (d88fs get --force)
//   new, linked a file of no name (O_TMPFILE), write, link as its name (d88fs get, name free)
//   new, named  a new file under a temporary name, write, close, rename (the same without
//               O_TMPFILE)
// The "new" rounds write into emptied folders; emptying them is not timed.
//
//   replace_cost ROUNDS FOLDER
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr int kFolders = 4;
constexpr int kFilesPerFolder = 50;

enum class Way { kInPlace, kReplaced, kNewLinked, kNewNamed };

int SizeOf(int folder, int file) { return (file * 37 + folder * 11) % 50 * 160 + 50; }

// F001.DAT to F050.DAT, as the script names them.
std::string FileName(int file) {
  const std::string number = std::to_string(file);
  return "F" + std::string(3 - number.size(), '0') + number + ".DAT";
}

bool WriteAll(int fd, const std::vector<char>& bytes, int size) {
  return write(fd, bytes.data(), static_cast<std::size_t>(size)) == size;
}

bool WriteOne(Way way, int folder, const std::string& name, const std::vector<char>& bytes,
              int size) {
  const std::string temp = "." + name + ".bench-" + std::to_string(getpid()) + "-0";
  switch (way) {
    case Way::kInPlace: {
      const int fd = openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
      const bool written = fd >= 0 && WriteAll(fd, bytes, size);
      return fd >= 0 && close(fd) == 0 && written;
    }
    case Way::kReplaced:
    case Way::kNewNamed: {
      struct stat info = {};
      static_cast<void>(fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW));
      sigset_t all;
      sigset_t before;
      sigfillset(&all);
      sigprocmask(SIG_BLOCK, &all, &before);
      const int fd =
          openat(folder, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
      sigprocmask(SIG_SETMASK, &before, nullptr);
      const bool written = fd >= 0 && WriteAll(fd, bytes, size);
      return fd >= 0 && close(fd) == 0 && written &&
             renameat(folder, temp.c_str(), folder, name.c_str()) == 0;
    }
    case Way::kNewLinked: {
      struct stat info = {};
      static_cast<void>(fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW));
      const int fd = openat(folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
      bool written = fd >= 0 && WriteAll(fd, bytes, size);
      if (written && linkat(fd, "", folder, name.c_str(), AT_EMPTY_PATH) != 0) {
        // Without the privilege that linking by the descriptor needs on older kernels, as d88fs.
        const std::string proc = "/proc/self/fd/" + std::to_string(fd);
        written = linkat(AT_FDCWD, proc.c_str(), folder, name.c_str(), AT_SYMLINK_FOLLOW) == 0;
      }
      return fd >= 0 && close(fd) == 0 && written;
    }
  }
  return false;
}

// One round: every file written by `way` into the folders under `base`; the microseconds, or
// -1 when a write failed.
double Round(Way way, int base, const std::vector<char>& bytes) {
  if (way == Way::kNewLinked || way == Way::kNewNamed) {
    for (int d = 1; d <= kFolders; ++d) {
      const std::string folder = "DIR" + std::to_string(d);
      for (int f = 1; f <= kFilesPerFolder; ++f) {
        static_cast<void>(unlinkat(base, (folder + "/" + FileName(f)).c_str(), 0));
      }
    }
  }
  const auto start = std::chrono::steady_clock::now();
  for (int d = 1; d <= kFolders; ++d) {
    const std::string folderName = "DIR" + std::to_string(d);
    static_cast<void>(mkdirat(base, folderName.c_str(), 0777));
    const int folder = openat(base, folderName.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) {
      return -1;
    }
    for (int f = kFilesPerFolder; f >= 1; --f) {
      if (!WriteOne(way, folder, FileName(f), bytes, SizeOf(d, f))) {
        close(folder);
        return -1;
      }
    }
    close(folder);
  }
  return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start)
      .count();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    static_cast<void>(std::fputs("Usage: replace_cost ROUNDS FOLDER\n", stderr));
    return 1;
  }
  const long rounds = std::max(1L, std::strtol(argv[1], nullptr, 10));
  const int base = open(argv[2], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (base < 0) {
    std::perror(argv[2]);
    return 1;
  }
  const std::vector<char> bytes(8000, 'A');
  const struct {
    Way way;
    const char* name;
  } ways[] = {{Way::kInPlace, "in place"},
              {Way::kReplaced, "replaced"},
              {Way::kNewLinked, "new, linked"},
              {Way::kNewNamed, "new, named"}};
  std::vector<std::vector<double>> times(4);
  for (long round = 0; round < rounds; ++round) {
    for (std::size_t w = 0; w < 4; ++w) {
      const double t = Round(ways[w].way, base, bytes);
      if (t < 0) {
        std::perror(ways[w].name);
        return 1;
      }
      times[w].push_back(t);
    }
  }
  for (std::size_t w = 0; w < 4; ++w) {
    std::sort(times[w].begin(), times[w].end());
    std::printf("%s%.0f", w == 0 ? "" : " ", times[w][times[w].size() / 2]);
  }
  std::printf("\n");
  close(base);
  return 0;
}
