#include "d88fs/write_runs.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "cli/command_line.h"
#include "cli/output_file.h"
#include "d88fs/file_output.h"
#include "fs/write.h"
#include "fs/write_proof.h"
#include "report/fs_names.h"
#include "report/fs_words.h"
#include "report/fs_write_words.h"
#include "report/report_sink.h"

namespace {

constexpr int kFailed = 1;

// No floppy disk holds more; a larger file is refused before it is read.
constexpr std::int64_t kMaxFileSize = std::int64_t{16} * 1024 * 1024;

// A FILE of put, read whole, with its modification time and which file it is.
struct LocalFile {
  std::string path;
  std::string stored;  // its base name as the kind stores it
  std::vector<unsigned char> bytes;
  FsDate date;
  PlaceFacts facts;
};

std::string BaseName(const std::string& path) {
#if defined(_WIN32)
  const std::size_t slash = path.find_last_of("/\\");
#else
  const std::size_t slash = path.find_last_of('/');
#endif
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

FsDate DateOf(std::time_t when) {
  std::tm local = {};
#if defined(_WIN32)
  const bool known = localtime_s(&local, &when) == 0;
#else
  const bool known = localtime_r(&when, &local) != nullptr;
#endif
  FsDate date;
  if (known) {
    date.year = local.tm_year + 1900;
    date.month = local.tm_mon + 1;
    date.day = local.tm_mday;
    date.hour = local.tm_hour;
    date.minute = local.tm_min;
    date.second = local.tm_sec;
  }
  return date;
}

// Whether a FILE of `size` bytes may be put; said when it is larger than any floppy disk.
bool SizeAllowedOrSay(const std::string& path, std::int64_t size, const Io& io) {
  if (size > kMaxFileSize) {
    std::string shown;
    AppendGroupedNumber(shown, size);
    SayError(io, Quoted(path) + " holds " + shown + " bytes, more than any floppy disk");
    return false;
  }
  return true;
}

// Reads FILE whole; false, said, when it is no regular file, is too large or cannot be read.
bool ReadLocalFile(const std::string& path, LocalFile& file, const Io& io) {
  file.path = path;
  struct stat info = {};
  if (stat(path.c_str(), &info) != 0) {
    SayError(io, "cannot read " + Quoted(path) + ": " + std::strerror(errno));
    return false;
  }
  if ((info.st_mode & S_IFMT) != S_IFREG) {
    SayError(io, Quoted(path) + " is not a regular file; only files are put");
    return false;
  }
  if (!SizeAllowedOrSay(path, static_cast<std::int64_t>(info.st_size), io)) {
    return false;
  }
  std::FILE* in = std::fopen(path.c_str(), "rb");
  if (in == nullptr) {
    SayError(io, "cannot read " + Quoted(path) + ": " + std::strerror(errno));
    return false;
  }
  unsigned char buffer[8192];
  std::size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, in)) > 0 &&
         static_cast<std::int64_t>(file.bytes.size()) <= kMaxFileSize) {
    file.bytes.insert(file.bytes.end(), buffer, buffer + got);
  }
  const bool read = std::ferror(in) == 0;
  const int error = errno;
  static_cast<void>(std::fclose(in));
  if (!read) {
    SayError(io, "cannot read " + Quoted(path) + ": " + std::strerror(error != 0 ? error : EIO));
    return false;
  }
  if (static_cast<std::int64_t>(file.bytes.size()) > kMaxFileSize) {
    SayError(io, Quoted(path) + " grew past any floppy disk's size while it was read");
    return false;
  }
  file.date = DateOf(info.st_mtime);
  file.facts = FactsOfFile(path);
  return true;
}

// The kinds that store names in upper case, whatever case they are given in.
bool UpperCases(FsKind kind) { return kind == FsKind::kFat12 || kind == FsKind::kCpm; }

char Upper(char ch) { return ch >= 'a' && ch <= 'z' ? static_cast<char>(ch - 'a' + 'A') : ch; }

// Whether two stored names are one file's, as the kind compares them.
bool SameName(FsKind kind, const std::string& a, const std::string& b) {
  if (!UpperCases(kind)) {
    return a == b;
  }
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [](char x, char y) { return Upper(x) == Upper(y); });
}

std::string Shown(const std::string& stored, FsNameSet set) {
  return DecodeFsName(stored, set).shown;
}

std::string ShownPath(const FsExpectedFile& file, FsNameSet set) {
  return (file.user > 0 ? std::to_string(file.user) + ":" : std::string()) + Shown(file.path, set);
}

// Whether the disk may be written through: it holds a file system, and one without faults
// unless --force; said when not.
bool WritableOrSay(const FsArguments& a, const FsVolume& volume, const Io& io) {
  const std::string& image = a.operands[0];
  if (volume.kind == FsKind::kNone) {
    SayError(io, NoneText(image, a.disk, volume) + "; nothing written");
    return false;
  }
  // A CP/M directory without a file is no damage, only what no detection takes for CP/M (any
  // blank disk could seem one): a disk made by `new cpm` is written into with --fs cpm.
  const auto faults =
      std::count_if(volume.faults.begin(), volume.faults.end(), [](const FsFault& f) {
        return !(f.kind == FsFaultKind::kMisfit && f.misfit == FsMisfit::kNoFiles);
      });
  if (faults > 0 && !a.force) {
    std::string count;
    AppendGroupedNumber(count, static_cast<std::int64_t>(faults));
    SayError(io, "disk " + std::to_string(a.disk) + " of " + Quoted(image) + ": check finds " +
                     count + (faults == 1 ? " fault" : " faults") +
                     " in the file system; nothing written (d88fs check names them)");
    return false;
  }
  return true;
}

// Whether the copy may take the name OUTPUT: never a device, FIFO or folder, never IMAGE or a
// FILE read; said when not.
bool OutputAllowedOrSay(const std::string& output, const std::vector<LocalFile>& inputs,
                        D88Reader* image, const std::string& imagePath, const Io& io) {
  if (KindOfOutput(output) == OutputKind::kOther) {
    SayError(io, Quoted(output) + " exists and is not a regular file; it is left as it is");
    return false;
  }
  const PlaceFacts out = FactsOfFile(output);
  if (image != nullptr) {
    const PlaceFacts in = FactsOfFile(imagePath);
    std::error_code error;
    const bool isImage =
        out.identified && in.identified
            ? out.device == in.device && out.inode == in.inode
            : image->IsOpenImage(output.c_str()) ||
                  (std::filesystem::equivalent(output, imagePath, error) && !error);
    if (isImage) {
      SayError(io, "OUTPUT " + Quoted(output) + " is the image itself; the image is never written");
      return false;
    }
  }
  // Where the host tells no device and inode (Windows), the standard library still knows
  // whether two paths lead to one file.
  const auto put = std::find_if(inputs.begin(), inputs.end(), [&](const LocalFile& file) {
    if (out.identified && file.facts.identified) {
      return out.device == file.facts.device && out.inode == file.facts.inode;
    }
    std::error_code error;
    return std::filesystem::equivalent(output, file.path, error) && !error;
  });
  if (put != inputs.end()) {
    SayError(io, "OUTPUT " + Quoted(output) + " is " + Quoted(put->path) +
                     ", a file put; it is never written");
    return false;
  }
  return true;
}

// Proves the copy by reading it back; false, said, when it does not prove.
bool ProveOrSay(const std::vector<unsigned char>& original, const std::vector<unsigned char>& copy,
                int disk, const FsRequest& request, const std::vector<FsExpectedFile>& expected,
                const std::vector<FsPiece>& touched, FsNameSet set, const Io& io,
                const std::vector<FsFault>* kept = nullptr) {
  FsProof proof;
  if (!ProveWrite(original, copy, disk, request, expected, touched, proof, kept)) {
    SayError(io, "the copy did not prove: " + FsProofFailureText(proof, set) + "; nothing written");
    return false;
  }
  return true;
}

// Writes the proved copy as OUTPUT whole; false, said, when it cannot, OUTPUT then as it was.
bool WriteOrSay(const std::vector<unsigned char>& copy, const std::string& output, const Io& io) {
  OutputOptions options;
  options.tempPrefix = ".d88fs-";
  errno = 0;
  const OutputWrite written = WriteOutputFile(output, copy.data(), copy.size(), options);
  const int error = errno;
  if (written == OutputWrite::kFailed) {
    SayError(io, "cannot write " + Quoted(output) + ": " + std::strerror(error != 0 ? error : EIO) +
                     "; nothing written");
    return false;
  }
  if (written == OutputWrite::kNotReadBack) {
    SayError(io, "cannot write " + Quoted(output) +
                     ": it did not read back as written; nothing written");
    return false;
  }
  return true;
}

// The volume's files with their bytes (directories aside), as the copy must still hold them.
std::vector<FsExpectedFile> FilesOf(const DiskSectors& sectors, const FsVolume& volume) {
  std::vector<FsExpectedFile> files;
  for (std::size_t i = 0; i < volume.files.size(); ++i) {
    const FsFile& f = volume.files[i];
    if (f.type == FsFileType::kDirectory) {
      continue;
    }
    FsExpectedFile e;
    e.path = StoredPath(volume, static_cast<int>(i));
    e.user = f.user;
    static_cast<void>(ReadFileBytes(sectors, f, e.data));
    files.push_back(e);
  }
  return files;
}

// The copy being written: its bytes, its disk's sectors listed from them and its file system
// mounted again after each write, and every sector written so far.
struct Copy {
  std::vector<unsigned char> bytes;
  DiskSectors sectors;
  FsVolume volume;
  std::vector<FsPiece> touched;
};

void Remount(Copy& copy, FsMountedDisk& open, int disk, const FsRequest& request) {
  static_cast<void>(
      ListDiskSectors(open.reader, copy.bytes.data(), copy.bytes.size(), disk, copy.sectors));
  copy.volume = MountFileSystem(copy.sectors, request);
}

// The lines of what was done, once OUTPUT is written: the exit status.
int SayDone(const Io& io, const std::string& lines) {
  ReportSink sink{io.out};
  static_cast<void>(Emit(sink, lines));
  return FinishOrSay(sink, "d88fs", io.err) ? 0 : kFailed;
}

bool MediaOf(const std::string& name, FsKind kind, FsMedia& media) {
  if (name.empty()) {
    // A kind's usual disk: the PC-98's 2HD for FAT12, the 2D of the 8-bit machines else.
    media = kind == FsKind::kFat12 ? FsMedia::k2HD : FsMedia::k2D;
    return true;
  }
  media = name == "2hd" ? FsMedia::k2HD : name == "2dd" ? FsMedia::k2DD : FsMedia::k2D;
  return true;
}

// Turns FILE's base name into the kind's bytes; false, said, when the kind cannot store it.
bool NamedOrSay(const FsVolume& volume, LocalFile& file, const Io& io) {
  const std::string base = BaseName(file.path);
  if (base.empty() || base == "." || base == ".." ||
      !EncodeFsName(base, volume.nameSet, UpperCases(volume.kind), file.stored)) {
    SayError(io, "cannot put " + Quoted(file.path) + ": its name " + Quoted(base) +
                     " holds a character the file system cannot store; nothing written");
    return false;
  }
  return true;
}

// Reads every FILE of put and turns its base name into the kind's bytes; false, said, at the
// first that cannot be read or named.
bool ReadInputsOrSay(const FsArguments& a, const FsVolume& volume, std::vector<LocalFile>& inputs,
                     const Io& io) {
  inputs.assign(a.operands.size() - 2, LocalFile{});
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    LocalFile& file = inputs[i];
    if (!ReadLocalFile(a.operands[i + 2], file, io) || !NamedOrSay(volume, file, io)) {
      return false;
    }
  }
  return true;
}

Copy StartCopy(FsMountedDisk& open, int disk, const FsVolume& volume, const FsRequest& request) {
  Copy copy{open.bytes, {}, volume, {}};
  Remount(copy, open, disk, request);
  return copy;
}

// put's and rm's run: the copy, the files it must hold when proved, and the lines to say.
struct WriteRun {
  const FsArguments& a;
  FsMountedDisk& open;
  const FsVolume& volume;  // the original's
  const FsRequest& request;
  const Io& io;
  Copy copy;
  std::vector<FsExpectedFile> expected;
  std::string lines;
};

// A run on a copy of the disk, with the files it holds as they are before anything changes.
WriteRun StartRun(const FsArguments& a, FsMountedDisk& open, const FsVolume& volume,
                  const FsRequest& request, const Io& io) {
  return WriteRun{a,
                  open,
                  volume,
                  request,
                  io,
                  StartCopy(open, a.disk, volume, request),
                  FilesOf(open.sectors, volume),
                  {}};
}

bool PutOneOrSay(WriteRun& run, const LocalFile& file) {
  const FsKind kind = run.volume.kind;
  FsNewFile put;
  put.name = file.stored;
  put.data = file.bytes;
  put.type = run.a.type;
  put.date = file.date;
  // DOS sets the archive bit on every file it writes.
  put.attributes = kind == FsKind::kFat12 ? 0x20 : 0;
  FsWriteResult result;
  if (!PutFile(run.copy.bytes.data(), run.copy.sectors, run.copy.volume, run.request, put,
               run.a.force, result)) {
    SayError(run.io, "cannot put " + Quoted(file.path) + " as " +
                         Shown(file.stored, run.volume.nameSet) + ": " +
                         FsWriteRefusalText(kind, result) + "; nothing written");
    return false;
  }
  run.copy.touched.insert(run.copy.touched.end(), result.touched.begin(), result.touched.end());
  std::vector<FsExpectedFile>& expected = run.expected;
  const auto kept = std::remove_if(expected.begin(), expected.end(), [&](const FsExpectedFile& e) {
    return e.user == 0 && SameName(kind, e.path, file.stored);
  });
  const bool replaced = kept != expected.end();
  expected.erase(kept, expected.end());
  expected.push_back(FsExpectedFile{file.stored, 0, FsStoredBytes(kind, file.bytes)});
  std::string size;
  AppendGroupedNumber(size, static_cast<std::int64_t>(file.bytes.size()));
  run.lines += std::string(replaced ? "replaced " : "put ") +
               Shown(file.stored, run.volume.nameSet) + ": " + size +
               (file.bytes.size() == 1 ? " byte\n" : " bytes\n");
  Remount(run.copy, run.open, run.a.disk, run.request);
  return true;
}

// Removes file `index` of the original's listing from the copy; false, said, when refused.
bool RemoveOneOrSay(WriteRun& run, int index) {
  const FsFile& file = run.volume.files[static_cast<std::size_t>(index)];
  const FsExpectedFile gone{StoredPath(run.volume, index), file.user, {}};
  const std::string shown = ShownPath(gone, run.volume.nameSet);
  // Each removal may move the entries after it in the listing: the file is found again.
  int at = -1;
  for (std::size_t i = 0; i < run.copy.volume.files.size() && at < 0; ++i) {
    if (run.copy.volume.files[i].user == gone.user &&
        StoredPath(run.copy.volume, static_cast<int>(i)) == gone.path) {
      at = static_cast<int>(i);
    }
  }
  if (at < 0) {
    SayError(run.io, "cannot remove " + shown +
                         ": the copy no longer lists it after the removals before it; nothing "
                         "written");
    return false;
  }
  FsWriteResult result;
  if (!RemoveFile(run.copy.bytes.data(), run.copy.sectors, run.copy.volume, run.request, at,
                  run.a.force, result)) {
    SayError(run.io, "cannot remove " + shown + ": " + FsWriteRefusalText(run.volume.kind, result) +
                         "; nothing written");
    return false;
  }
  run.copy.touched.insert(run.copy.touched.end(), result.touched.begin(), result.touched.end());
  const auto same = std::find_if(
      run.expected.begin(), run.expected.end(),
      [&](const FsExpectedFile& e) { return e.user == gone.user && e.path == gone.path; });
  if (same != run.expected.end()) {
    run.expected.erase(same);
  }
  run.lines += "removed " + shown + "\n";
  Remount(run.copy, run.open, run.a.disk, run.request);
  return true;
}

bool ProveRunOrSay(const WriteRun& run) {
  return ProveOrSay(run.open.bytes, run.copy.bytes, run.a.disk,
                    FsRequest{run.volume.kind, run.request.cpmLayout}, run.expected,
                    run.copy.touched, run.volume.nameSet, run.io,
                    run.a.force ? &run.volume.faults : nullptr);
}

// The copy proved and written as OUTPUT, then the lines said: the exit status.
int FinishOrSay(const WriteRun& run) {
  if (!ProveRunOrSay(run) || !WriteOrSay(run.copy.bytes, run.a.operands[1], run.io)) {
    return kFailed;
  }
  return SayDone(run.io, run.lines);
}

// put's own work, on files read and named: each put into a copy of the disk, and the copy
// proved; false, said, at the first refusal. The copy and its lines are then in `run`.
bool PutAllOrSay(WriteRun& run, const std::vector<LocalFile>& inputs) {
  for (const LocalFile& file : inputs) {
    if (!PutOneOrSay(run, file)) {
      return false;
    }
  }
  return ProveRunOrSay(run);
}

}  // namespace

int RunPut(const FsArguments& a, FsMountedDisk& open, const FsVolume& volume,
           const FsRequest& request, const Io& io) {
  if (!WritableOrSay(a, volume, io)) {
    return kFailed;
  }
  std::vector<LocalFile> inputs;
  if (!ReadInputsOrSay(a, volume, inputs, io)) {
    return kFailed;
  }
  D88Reader image;
  if (!OpenOrSay(image, a.operands[0], "d88fs", io.err) ||
      !OutputAllowedOrSay(a.operands[1], inputs, &image, a.operands[0], io)) {
    return kFailed;
  }
  WriteRun run = StartRun(a, open, volume, request, io);
  if (!PutAllOrSay(run, inputs) || !WriteOrSay(run.copy.bytes, run.a.operands[1], run.io)) {
    return kFailed;
  }
  return SayDone(run.io, run.lines);
}

int PutIntoCopy(const FsArguments& a, FsMountedDisk& open, const FsVolume& volume,
                const FsRequest& request, const std::vector<GivenFile>& files,
                std::vector<unsigned char>& copy, const Io& io) {
  copy.clear();
  if (!WritableOrSay(a, volume, io)) {
    return kFailed;
  }
  std::vector<LocalFile> inputs(files.size());
  for (std::size_t i = 0; i < files.size(); ++i) {
    const GivenFile& given = files[i];
    LocalFile& file = inputs[i];
    file.path = given.path;
    if (!SizeAllowedOrSay(given.path, static_cast<std::int64_t>(given.size), io)) {
      return kFailed;
    }
    if (given.size > 0) {
      file.bytes.assign(given.data, given.data + given.size);
    }
    file.date = DateOf(static_cast<std::time_t>(given.modified));
    if (!NamedOrSay(volume, file, io)) {
      return kFailed;
    }
  }
  WriteRun run = StartRun(a, open, volume, request, io);
  if (!PutAllOrSay(run, inputs)) {
    return kFailed;
  }
  copy = run.copy.bytes;
  return SayDone(io, run.lines);
}

int RunRm(const FsArguments& a, FsMountedDisk& open, const FsVolume& volume,
          const FsRequest& request, const Io& io) {
  if (!WritableOrSay(a, volume, io)) {
    return kFailed;
  }
  const std::vector<std::string> patterns(a.operands.begin() + 2, a.operands.end());
  std::vector<int> selected;
  // Each pattern that matches nothing is said, and nothing is written.
  if (!SelectFiles(volume, patterns, selected, io)) {
    return kFailed;
  }
  D88Reader image;
  if (!OpenOrSay(image, a.operands[0], "d88fs", io.err) ||
      !OutputAllowedOrSay(a.operands[1], {}, &image, a.operands[0], io)) {
    return kFailed;
  }
  WriteRun run = StartRun(a, open, volume, request, io);
  for (const int index : selected) {
    // A directory that matches brings the files under it, and is itself kept.
    if (volume.files[static_cast<std::size_t>(index)].type != FsFileType::kDirectory &&
        !RemoveOneOrSay(run, index)) {
      return kFailed;
    }
  }
  return FinishOrSay(run);
}

int RunNew(const FsArguments& a, FsRequest request, const Io& io) {
  const std::string& kindName = a.operands[0];
  const std::string& output = a.operands[1];
  if (!FsKindOfName(kindName, request.kind)) {
    SayError(io, "new takes a KIND: n88, fat12, hu, fbasic or cpm, not " + Quoted(kindName));
    return kFailed;
  }
  if (a.name.size() > 16) {
    SayError(io, "--name takes at most 16 bytes, not " + std::to_string(a.name.size()));
    return kFailed;
  }
  FsMedia media = FsMedia::k2D;
  static_cast<void>(MediaOf(a.media, request.kind, media));
  if (!OutputAllowedOrSay(output, {}, nullptr, "", io)) {
    return kFailed;
  }
  std::vector<unsigned char> disk;
  FsWriteResult result;
  if (!NewDisk(request, media, a.name, disk, result)) {
    SayError(io, std::string("cannot make a blank ") + kindName + " disk on " + FsMediaName(media) +
                     ": " + FsWriteRefusalText(request.kind, result) + "; nothing written");
    return kFailed;
  }
  if (!ProveOrSay({}, disk, 0, request, {}, result.touched, FsNameSet::kJisX0201, io) ||
      !WriteOrSay(disk, output, io)) {
    return kFailed;
  }
  D88Reader reader;
  DiskSectors sectors;
  std::string lines = "new " + Quoted(output) + ": ";
  if (reader.OpenMemory(disk.data(), disk.size()) &&
      ListDiskSectors(reader, disk.data(), disk.size(), 0, sectors)) {
    // As detection reads it; a blank CP/M disk, which no detection takes, as CP/M.
    FsVolume made = MountFileSystem(sectors, FsRequest{FsKind::kNone, request.cpmLayout});
    if (made.kind == FsKind::kNone) {
      made = MountFileSystem(sectors, request);
    }
    lines += FsVolumeText(made) + "\n";
  }
  return SayDone(io, lines);
}
