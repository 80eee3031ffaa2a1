#include "tests/sparse_file.h"

#if defined(__linux__)

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace tasvek_test {

// Built with _FILE_OFFSET_BITS=64, so that a 32-bit host writes past 2 GiB as well.
static_assert(sizeof(off_t) == 8, "the sparse images need 64-bit file offsets");

namespace {

// Where the trial file gets its one byte; a file system that keeps no holes fills all that
// lies before it.
constexpr std::int64_t kTrialOffset = 16 << 20;

struct WriteOutcome {
  int error = 0;  // errno of the step that failed, or 0
  const char* step = "";
  std::int64_t bytesOnDisk = 0;
};

int WriteAt(int fd, const Bytes& bytes, std::int64_t offset) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t wrote = pwrite(fd, bytes.data() + done, bytes.size() - done,
                                 static_cast<off_t>(offset + static_cast<std::int64_t>(done)));
    if (wrote < 0 && errno == EINTR) {
      continue;
    }
    if (wrote <= 0) {
      return wrote < 0 ? errno : ENOSPC;
    }
    done += static_cast<std::size_t>(wrote);
  }
  return 0;
}

WriteOutcome WritePieces(const std::string& path, const std::vector<FilePiece>& pieces) {
  WriteOutcome outcome;
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) {
    outcome.error = errno;
    outcome.step = "create";
    return outcome;
  }
  for (const FilePiece& piece : pieces) {
    outcome.error = WriteAt(fd, piece.bytes, piece.offset);
    if (outcome.error != 0) {
      outcome.step = "write";
      break;
    }
  }
  struct stat status {};
  if (outcome.error == 0) {
    if (fstat(fd, &status) == 0) {
      outcome.bytesOnDisk = std::int64_t{status.st_blocks} * 512;
    } else {
      outcome.error = errno;
      outcome.step = "look at";
    }
  }
  if (close(fd) != 0 && outcome.error == 0) {
    outcome.error = errno;
    outcome.step = "close";
  }
  if (outcome.error != 0) {
    unlink(path.c_str());
  }
  return outcome;
}

SparseFileResult Failed(const WriteOutcome& outcome, const std::string& path) {
  SparseFileResult result;
  // The answers of a file system or a quota that has no room for a file of that size.
  result.cannotHold = outcome.error == EFBIG || outcome.error == ENOSPC || outcome.error == EDQUOT;
  result.reason =
      std::string("cannot ") + outcome.step + " " + path + ": " + std::strerror(outcome.error);
  return result;
}

}  // namespace

SparseFileResult WriteSparseFile(const std::string& path, const std::vector<FilePiece>& pieces) {
  std::int64_t end = 0;
  for (const FilePiece& piece : pieces) {
    end = std::max(end, piece.offset + static_cast<std::int64_t>(piece.bytes.size()));
  }
  SparseFileResult result;
  // A write past the limit would end the process with SIGXFSZ rather than fail.
  rlimit limit{};
  if (getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
      limit.rlim_cur < static_cast<rlim_t>(end)) {
    result.cannotHold = true;
    result.reason = "the file size limit (ulimit -f) is below the " + std::to_string(end) +
                    " bytes of the image";
    return result;
  }

  const std::string trialPath = path + ".holes";
  const WriteOutcome trial = WritePieces(trialPath, {{kTrialOffset, Bytes(1, 0)}});
  unlink(trialPath.c_str());
  if (trial.error != 0) {
    return Failed(trial, trialPath);
  }
  if (trial.bytesOnDisk >= kTrialOffset) {
    result.cannotHold = true;
    result.reason = "the file system of " + path + " keeps no holes in a file";
    return result;
  }

  const WriteOutcome outcome = WritePieces(path, pieces);
  if (outcome.error != 0) {
    return Failed(outcome, path);
  }
  result.written = true;
  return result;
}

}  // namespace tasvek_test

#endif  // defined(__linux__)
