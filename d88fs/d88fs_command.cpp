#include "d88fs/d88fs_command.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "cli/temporary_name_guard.h"
#include "d88/d88_reader.h"
#include "d88fs/disk_input.h"
#include "d88fs/file_output.h"
#include "d88fs/fs_options.h"
#include "d88fs/local_names.h"
#include "d88fs/path_pattern.h"
#include "d88fs/write_runs.h"
#include "fs/cpm_layout.h"
#include "fs/disk_sectors.h"
#include "fs/mount.h"
#include "report/escaped_text.h"
#include "report/fs_listing.h"
#include "report/fs_names.h"
#include "report/fs_words.h"
#include "report/report_sink.h"
#include "report/survey_words.h"
#include "survey/file_format.h"
#include "survey/image_in_memory.h"
#include "tasvek_version.h"

namespace {

constexpr int kFailed = 1;

bool Emitted(ReportSink& sink, const std::string& text, const Io& io) {
  static_cast<void>(Emit(sink, text));
  return FinishOrSay(sink, "d88fs", io.err);
}

int RunLs(const FsArguments& a, const FsVolume& volume, const Io& io) {
  const std::string& image = a.operands[0];
  const std::vector<std::string> patterns(a.operands.begin() + 1, a.operands.end());
  ReportSink sink{io.out};
  std::vector<int> selected;
  bool ok = true;
  if (volume.kind == FsKind::kNone) {
    SayError(io, NoneText(image, a.disk, volume));
    ok = false;
  } else {
    ok = SelectFiles(volume, patterns, selected, io);
  }
  std::string text;
  if (a.json) {
    AppendFsListingJson(text, image, a.disk, volume, selected);
  } else {
    AppendFsListingText(text, volume, selected);
  }
  return Emitted(sink, text, io) && ok ? 0 : kFailed;
}

int RunCheck(const FsArguments& a, const FsVolume& volume, const Io& io) {
  const std::string& image = a.operands[0];
  ReportSink sink{io.out};
  std::string text;
  if (a.json) {
    AppendFsCheckJson(text, image, a.disk, volume);
  } else if (volume.kind != FsKind::kNone) {
    AppendFsCheckText(text, volume);
  }
  bool ok = volume.faults.empty();
  if (volume.kind == FsKind::kNone) {
    SayError(io, NoneText(image, a.disk, volume));
    ok = false;
  }
  return Emitted(sink, text, io) && ok ? 0 : kFailed;
}

// get's run: DIR open, IMAGE's identity at hand, and whether all went well so far.
struct GetRun {
  const FsArguments& args;
  const FsVolume& volume;
  const DiskSectors& sectors;
  const D88Reader* image;       // open on IMAGE's file where the host tells no identity
  const PlaceFacts& imageFile;  // which file IMAGE is, where the host tells it
  const Io& io;
  OutputFolder base{};
  bool ok = true;
  // Each file's LocalName, made when first needed: a folder's is needed for every file in it.
  std::vector<std::string> names{};
  // The folder the last file went into, kept open: the files of a directory follow one another.
  // It is known by the files whose folders it is (from the innermost up) and the user area.
  std::vector<int> heldChain{};
  int heldUser = 0;
  OutputFolder held{};
  std::vector<unsigned char> bytes{};  // the file being written, its room kept for the next
  bool lastNameFree = true;            // whether the last file's name was free
  bool guarded = false;                // the commands' signal guard set for temporary names
};

const std::string& NameOf(GetRun& run, int index) {
  std::string& name = run.names[static_cast<std::size_t>(index)];
  if (name.empty()) {
    name = LocalName(run.volume.files[static_cast<std::size_t>(index)].name, run.volume.nameSet);
  }
  return name;
}

std::string LocalShown(const OutputFolder& folder, const std::string& name) {
  return Quoted(folder.path + "/" + name);
}

// Enters the folders of `chain` (the files whose folders they are, from the innermost up) for
// user area `user`, making them where they are not there; the folder, or null, said, when one
// cannot be made or is no folder of its own.
OutputFolder* EnterFolders(GetRun& run, const std::vector<int>& chain, int user) {
  if (chain.empty() && user == 0) {
    return &run.base;
  }
  if (chain == run.heldChain && user == run.heldUser && run.held.fd >= 0) {
    return &run.held;
  }
  if (run.held.fd >= 0) {
    // What the last folder found of unnamed files, the next starts from.
    run.base.unnamed = run.held.unnamed;
  }
  CloseOutputFolder(run.held);
  run.heldChain.clear();
  std::vector<std::string> path;
  if (user > 0) {
    path.push_back(std::to_string(user));
  }
  for (std::size_t i = chain.size(); i-- > 0;) {
    path.push_back(NameOf(run, chain[i]));
  }
  OutputFolder at = run.base;
  for (std::size_t i = 0; i < path.size(); ++i) {
    OutputFolder next;
    errno = 0;
    const bool entered = EnterOutputFolder(at, path[i], next);
    const int error = errno;
    if (i > 0) {
      CloseOutputFolder(at);
    }
    if (!entered) {
      SayError(run.io, "cannot use the folder " + Quoted(next.path) + ": " +
                           (error == ELOOP ? "it is a symbolic link" : std::strerror(error)));
      return nullptr;
    }
    at = next;
  }
  run.held = at;
  run.heldChain = chain;
  run.heldUser = user;
  return &run.held;
}

// Whether the file may be written as `name` in `folder`, where `there` is found; said when not.
bool MayWrite(GetRun& run, const OutputFolder& folder, const std::string& name,
              const PlaceFacts& there) {
  if (there.kind == PlaceKind::kNone) {
    return true;
  }
  if (there.kind == PlaceKind::kOther) {
    SayError(run.io,
             LocalShown(folder, name) + " exists and is not a regular file; it is left as it is");
    return false;
  }
  // The file's identity, taken once, spares a look-up of IMAGE for every file; where the host
  // tells none, the reader compares the two.
  const bool isImage =
      there.identified && run.imageFile.identified
          ? there.device == run.imageFile.device && there.inode == run.imageFile.inode
          : run.image != nullptr && run.image->IsOpenImage((folder.path + "/" + name).c_str());
  if (isImage) {
    SayError(run.io, LocalShown(folder, name) + " is the image itself; the image is never written");
    return false;
  }
  if (!run.args.force) {
    SayError(run.io,
             LocalShown(folder, name) + " exists; it is left as it is (--force replaces it)");
    return false;
  }
  return true;
}

// The path as the listing shows it, quoted: escaped already, never a control byte.
std::string ShownPath(const FsVolume& volume, int index) {
  return "\"" + FsPathOf(volume, index).shown + "\"";
}

// The bytes that get writes for file `index` into `bytes`, and whether they are the whole
// file; false, said, when its chain is broken and `force` does not ask for what reads.
bool FileBytesOrSay(const FsVolume& volume, const DiskSectors& sectors, int index, bool force,
                    std::vector<unsigned char>& bytes, bool& whole, const Io& io) {
  const FsFile& file = volume.files[static_cast<std::size_t>(index)];
  whole =
      ReadFileBytes(sectors, file, bytes) && static_cast<std::int64_t>(bytes.size()) == file.size;
  if (!whole && !force) {
    SayError(io, ShownPath(volume, index) + ": its chain is broken, " +
                     std::to_string(bytes.size()) + " of " + std::to_string(file.size) +
                     " bytes read; not written (--force writes what reads)");
    return false;
  }
  return true;
}

// "cannot write DIR/NAME: why", from errno.
void SayNotWritten(GetRun& run, const OutputFolder& folder, const std::string& name) {
  SayError(run.io, "cannot write " + LocalShown(folder, name) + ": " + std::strerror(errno));
  run.ok = false;
}

void GetFile(GetRun& run, int index) {
  const FsFile& file = run.volume.files[static_cast<std::size_t>(index)];
  // The file and the directories above it, as LocalPath takes them.
  std::vector<int> chain = FsAncestry(run.volume, index);
  const bool directory = file.type == FsFileType::kDirectory;
  if (!directory) {
    chain.erase(chain.begin());
  }
  OutputFolder* folder = EnterFolders(run, chain, file.user);
  if (folder == nullptr) {
    run.ok = false;
    return;
  }
  if (directory) {
    return;
  }
  std::vector<unsigned char>& bytes = run.bytes;
  bool whole = false;
  if (!FileBytesOrSay(run.volume, run.sectors, index, run.args.force, bytes, whole, run.io)) {
    run.ok = false;
    return;
  }
  const std::string& name = NameOf(run, index);
  errno = 0;
  bool written = false;
  if (run.lastNameFree) {
    // The files of a run are mostly all new or all there: while they are new, a name taken is
    // found by the link itself, with no look at each name first.
    const NewFileWrite w = WriteNewFile(*folder, name, bytes.data(), bytes.size());
    written = w == NewFileWrite::kWritten;
    run.lastNameFree = w != NewFileWrite::kNameTaken;
    if (w == NewFileWrite::kFailed) {
      SayNotWritten(run, *folder, name);
      return;
    }
  }
  if (!written) {
    const PlaceFacts there = FactsOfPlace(*folder, name);
    run.lastNameFree = there.kind == PlaceKind::kNone;
    if (!MayWrite(run, *folder, name, there)) {
      run.ok = false;
      return;
    }
    if (!run.guarded) {
      // Once for the run, when a file may first take a temporary name: a signal then finds
      // at most one. A file written unnamed needs no guard.
      GuardTemporaryNames();
      run.guarded = true;
    }
    errno = 0;
    if (!WriteWholeFile(*folder, name, there, bytes.data(), bytes.size())) {
      SayNotWritten(run, *folder, name);
      return;
    }
  }
  if (!whole) {
    SayError(run.io, ShownPath(run.volume, index) + ": its chain is broken; written with the " +
                         std::to_string(bytes.size()) + " of " + std::to_string(file.size) +
                         " bytes that read");
    run.ok = false;
  }
}

int RunGet(const FsArguments& a, const FsVolume& volume, const DiskSectors& sectors, const Io& io) {
  const std::string& imagePath = a.operands[0];
  if (volume.kind == FsKind::kNone) {
    SayError(io, NoneText(imagePath, a.disk, volume));
    return kFailed;
  }
  const std::vector<std::string> patterns(a.operands.begin() + 1, a.operands.end());
  std::vector<int> selected;
  const bool allMatched = SelectFiles(volume, patterns, selected, io);
  const PlaceFacts imageFile = FactsOfFile(imagePath);
  // IMAGE's own file, open for its identity alone where the host tells none: no file written
  // may be it. A reader is large (its stream's buffer): none is made where it is not needed.
  std::unique_ptr<D88Reader> image;
  if (!imageFile.identified) {
    image = std::make_unique<D88Reader>();
    if (!OpenOrSay(*image, imagePath, "d88fs", io.err)) {
      return kFailed;
    }
  }
  GetRun run{a, volume, sectors, image.get(), imageFile, io};
  run.ok = allMatched;
  run.names.resize(volume.files.size());
  errno = 0;
  if (!OpenOutputFolder(a.dir, run.base)) {
    SayError(io, "cannot use the folder " + Quoted(a.dir) + ": " + std::strerror(errno));
    return kFailed;
  }
  for (const int index : selected) {
    GetFile(run, index);
  }
  if (run.guarded) {
    EndTemporaryNameGuard();
  }
  CloseOutputFolder(run.held);
  CloseOutputFolder(run.base);
  return run.ok ? 0 : kFailed;
}

// The request of --cpm-def `cpmDef` (empty: none), its layout read into `layout`; false, said,
// when the layout file cannot be read or gives none.
bool LayoutRequestOrSay(const std::string& cpmDef, CpmLayout& layout, FsRequest& request,
                        const Io& io) {
  if (!cpmDef.empty() && !ReadLayoutOrSay(cpmDef, layout, io)) {
    return false;
  }
  request.cpmLayout = cpmDef.empty() ? nullptr : &layout;
  return true;
}

// The command run on IMAGE's disk, read.
int RunOnDisk(const FsArguments& a, FsMountedDisk& open, const FsRequest& request, const Io& io) {
  const FsVolume volume = MountFileSystem(open.sectors, request);
  switch (a.command) {
    case FsCommand::kLs:
      return RunLs(a, volume, io);
    case FsCommand::kCheck:
      return RunCheck(a, volume, io);
    case FsCommand::kGet:
      return RunGet(a, volume, open.sectors, io);
    case FsCommand::kPut:
      return RunPut(a, open, volume, request, io);
    case FsCommand::kRm:
      return RunRm(a, open, volume, request, io);
    default:
      return kFailed;
  }
}

}  // namespace

int RunD88Fs(int argc, const char* const* argv, Io io) {
  const FsArguments a = ParseFsArguments(argc, argv);
  if (a.help || a.version) {
    ReportSink sink{io.out};
    const std::string text = a.help ? FsHelpText() : std::string("d88fs ") + kTasvekVersion + "\n";
    return Emitted(sink, text, io) ? 0 : kFailed;
  }
  if (!a.problem.empty()) {
    SayError(io, a.problem);
    return kFailed;
  }
  CpmLayout layout;
  FsRequest request;
  if (!LayoutRequestOrSay(a.cpmDef, layout, request, io)) {
    return kFailed;
  }
  request.kind = a.kind;
  if (a.command == FsCommand::kNew) {
    return RunNew(a, request, io);
  }
  const std::string& imagePath = a.operands[0];
  FsMountedDisk open;
  // ls, get and check only read IMAGE: mapped, it costs no copy. put and rm copy it.
  const bool onlyReads =
      a.command == FsCommand::kLs || a.command == FsCommand::kGet || a.command == FsCommand::kCheck;
  if (!ReadDisk(imagePath, a.disk, onlyReads, open, io)) {
    ReleaseDisk(open);
    return kFailed;
  }
  const int status = RunOnDisk(a, open, request, io);
  ReleaseDisk(open);
  return status;
}

int ListD88FsOnBytes(FsMountedDisk& open, const std::string& name, const unsigned char* data,
                     std::size_t size, int disk, const std::string& cpmDef, std::string& volumeText,
                     std::FILE* out, std::FILE* err) {
  const Io io{out, err};
  volumeText.clear();
  open.mounted = false;
  // As the command: the layout first, before the image is read.
  CpmLayout layout;
  FsRequest request;
  if (!LayoutRequestOrSay(cpmDef, layout, request, io) ||
      !ReadDiskOnBytes(name, data, size, disk, open, io)) {
    return kFailed;
  }
  FsArguments a;
  a.command = FsCommand::kLs;
  a.json = true;
  a.disk = disk;
  a.operands = {name};
  open.volume = MountFileSystem(open.sectors, request);
  open.mounted = true;
  volumeText = FsVolumeText(open.volume);
  return RunLs(a, open.volume, io);
}

int GetD88FsFileOnBytes(const FsMountedDisk& open, int index, std::vector<unsigned char>& bytes,
                        std::vector<std::string>& localPath, std::FILE* err) {
  const Io io{nullptr, err};
  bytes.clear();
  localPath.clear();
  const FsVolume& volume = open.volume;
  if (!open.mounted || volume.kind == FsKind::kNone || index < 0 ||
      index >= static_cast<int>(volume.files.size()) ||
      volume.files[static_cast<std::size_t>(index)].type == FsFileType::kDirectory) {
    SayError(io, "the disk has no file " + std::to_string(index));
    return kFailed;
  }
  localPath = LocalPath(volume, index);
  bool whole = false;
  if (localPath.empty() || !FileBytesOrSay(volume, open.sectors, index, false, bytes, whole, io)) {
    bytes.clear();
    return kFailed;
  }
  return 0;
}

int PutD88FsOnBytes(const std::string& name, const unsigned char* data, std::size_t size, int disk,
                    const std::string& cpmDef, const std::string& outputName,
                    const std::vector<GivenFile>& files, std::vector<unsigned char>& copy,
                    std::FILE* out, std::FILE* err) {
  const Io io{out, err};
  copy.clear();
  CpmLayout layout;
  FsRequest request;
  if (!LayoutRequestOrSay(cpmDef, layout, request, io)) {
    return kFailed;
  }
  FsMountedDisk open;
  // As put reads IMAGE: into bytes of its own, which the copy starts from.
  open.bytes.assign(data, data + size);
  if (!ReadDiskOnBytes(name, open.bytes.data(), open.bytes.size(), disk, open, io)) {
    return kFailed;
  }
  FsArguments a;
  a.command = FsCommand::kPut;
  a.disk = disk;
  a.operands = {name, outputName};
  const FsVolume volume = MountFileSystem(open.sectors, request);
  return PutIntoCopy(a, open, volume, request, files, copy, io);
}

void DropMountedDisk(FsMountedDisk& open) {
  static_cast<void>(open.reader.Open(nullptr));
  open.sectors = DiskSectors{};
  open.volume = FsVolume{};
  open.mounted = false;
}
