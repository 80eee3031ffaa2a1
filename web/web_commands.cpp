// The entry points of the browser page's worker: tasvek, d88info, d88put and d88fs give what
// they give from a command line. Each reads the image from the bytes that the worker has put into
// the module's memory, and d88put its files too; it leaves its copy there for the worker to take.
// tasvek cuts into the working directory that the worker has chosen; what they print goes to
// the worker's standard output and error.
#include <emscripten/emscripten.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "cli/source.h"
#include "d88/d88_reader.h"
#include "d88fs/d88fs_command.h"
#include "d88fs/write_runs.h"
#include "dumps/archive_members.h"
#include "dumps/digests.h"
#include "dumps/known_dumps.h"
#include "extract/tasvek_command.h"
#include "info/d88info_command.h"
#include "put/d88put_command.h"
#include "put/input_files.h"
#include "report/archive_words.h"
#include "report/escaped_text.h"
#include "report/json_utf8.h"
#include "report/list_words.h"
#include "report/survey_words.h"
#include "survey/file_format.h"
#include "survey/image_in_memory.h"

namespace {

D88Reader cutReader;
D88Reader reportReader;
D88Reader putReader;
// The files given for the next WebPut, and the copy of the last.
std::vector<Source> putFiles;
std::vector<unsigned char> putCopy;
// The disk of the last WebFsList, and the file of the last WebFsGet, and the names it is written
// as, joined by "/".
FsMountedDisk fsDisk;
std::vector<unsigned char> fsFile;
std::string fsLocalPath;
// The file system of the disk of the last WebFsList, in d88info's words.
std::string fsVolumeText;
// The files given for the next WebFsPut, and the copy of the last.
std::vector<GivenFile> fsPutFiles;
std::vector<unsigned char> fsPutCopy;
// The last name escaped by WebEscapedName, alive until the next call.
std::string escapedName;

// The software list or DAT of the last WebLoadList, why it could not be read, and the matches
// of the last WebFindKnown as JSON.
KnownDumps knownDumps;
std::string listError;
std::string knownJson;

// The members of the archive of the last WebArchiveWalk, as d88info's archive reader gave them,
// each unpacked one's bytes copied (the reader's are valid in its call only); how the walk
// ended, and the archive's kind by d88info's name for it.
struct WalkedMember {
  std::string name;
  MemberFate fate = MemberFate::kUnpacked;
  std::string why;
  std::vector<unsigned char> bytes;
};
D88Reader walkReader;
std::vector<WalkedMember> walkedMembers;
ArchiveWalk lastWalk;
std::string walkContainer;
std::string walkError;

// The commands leave their output in the stream buffers when they return; the worker reads it
// at once. Closing the image lets the worker delete or free it.
int Flushed(int status) {
  static_cast<void>(std::fflush(stdout));
  static_cast<void>(std::fflush(stderr));
  return status;
}
int Finish(D88Reader& reader, int status) {
  static_cast<void>(reader.Open(nullptr));
  return Flushed(status);
}

}  // namespace

extern "C" {

// tasvek IMAGE in the current working directory, for a file IMAGE of the `size` bytes at
// `image`; returns its exit status.
EMSCRIPTEN_KEEPALIVE int WebCut(const unsigned char* image, std::size_t size) {
  return Finish(cutReader, RunTasvekOnBytes(cutReader, {"", image, size}, Io{}));
}

// d88info --json NAME, for a file NAME of the `size` bytes at `image`; returns its exit status.
EMSCRIPTEN_KEEPALIVE int WebReport(const char* name, const unsigned char* image, std::size_t size) {
  return Finish(reportReader, ReportD88InfoOnBytes(reportReader, true, {name, image, size}, Io{}));
}

// Gives the file `name` (PROG, OP or CAST) of the `size` bytes at `data` to the next WebPut; the
// bytes stay the worker's, alive until WebDropPut.
EMSCRIPTEN_KEEPALIVE void WebGivePutFile(const char* name, const unsigned char* data,
                                         std::size_t size) {
  putFiles.push_back({name, data, size});
}

// d88put IMAGE OUTPUT, or d88put --force IMAGE OUTPUT when `force` is not 0, for a file IMAGE
// of the `size` bytes at `image` and the files given, in a folder that holds them; returns its
// exit status. The copy it would write to OUTPUT is then at WebPutCopy, WebPutCopySize bytes
// (none when the status is not 0).
EMSCRIPTEN_KEEPALIVE int WebPut(const char* imageName, const unsigned char* image, std::size_t size,
                                const char* outputName, int force) {
  return Finish(putReader, PutD88OnBytes(putReader, force != 0, {imageName, image, size}, putFiles,
                                         outputName, putCopy, Io{}));
}
EMSCRIPTEN_KEEPALIVE const unsigned char* WebPutCopy() { return putCopy.data(); }
EMSCRIPTEN_KEEPALIVE double WebPutCopySize() { return static_cast<double>(putCopy.size()); }

// Forgets the files given and frees the copy, so that nothing of a put is left in the module.
EMSCRIPTEN_KEEPALIVE void WebDropPut() {
  putFiles.clear();
  std::vector<unsigned char>().swap(putCopy);
}

// d88fs ls --json NAME on disk `disk`, for a file NAME of the `size` bytes at `image`, with
// --cpm-def `cpmDef` (FILE[:NAME] in the module's file system, relative to its working folder;
// empty for none); returns its exit status. WebFsVolumeText then gives the disk's file system
// in d88info's words, and the disk stays mounted for WebFsGet, on those bytes, until WebFsDrop.
EMSCRIPTEN_KEEPALIVE int WebFsList(const char* name, const unsigned char* image, std::size_t size,
                                   int disk, const char* cpmDef) {
  return Flushed(
      ListD88FsOnBytes(fsDisk, name, image, size, disk, cpmDef, fsVolumeText, stdout, stderr));
}
EMSCRIPTEN_KEEPALIVE const char* WebFsVolumeText() { return fsVolumeText.c_str(); }

// The file `index` of that listing as d88fs get writes it: returns get's exit status; its bytes
// are then at WebFsFile, WebFsFileSize of them, and WebFsLocalPath is the path it is written
// as under DIR (none when the status is not 0).
EMSCRIPTEN_KEEPALIVE int WebFsGet(int index) {
  std::vector<std::string> path;
  const int status = GetD88FsFileOnBytes(fsDisk, index, fsFile, path, stderr);
  fsLocalPath.clear();
  for (const std::string& part : path) {
    fsLocalPath += (fsLocalPath.empty() ? "" : "/") + part;
  }
  return Flushed(status);
}
EMSCRIPTEN_KEEPALIVE const unsigned char* WebFsFile() { return fsFile.data(); }
EMSCRIPTEN_KEEPALIVE double WebFsFileSize() { return static_cast<double>(fsFile.size()); }
EMSCRIPTEN_KEEPALIVE const char* WebFsLocalPath() { return fsLocalPath.c_str(); }

// Frees the file of the last WebFsGet.
EMSCRIPTEN_KEEPALIVE void WebFsDropFile() { std::vector<unsigned char>().swap(fsFile); }

// Lets go of the disk of the last WebFsList, so that its image can be freed.
EMSCRIPTEN_KEEPALIVE void WebFsDrop() {
  DropMountedDisk(fsDisk);
  fsVolumeText.clear();
}

// Gives the file `name` of the `size` bytes at `data`, modified at `modified` (seconds since
// 1970), to the next WebFsPut; the bytes stay the worker's, alive until WebFsDropPut.
EMSCRIPTEN_KEEPALIVE void WebFsGivePutFile(const char* name, const unsigned char* data,
                                           std::size_t size, double modified) {
  fsPutFiles.push_back({name, data, size, static_cast<std::int64_t>(modified)});
}

// d88fs put --disk DISK IMAGE OUTPUT FILE..., for a file IMAGE of the `size` bytes at `image`
// and the files given, with --cpm-def `cpmDef` as WebFsList takes it; returns its exit status.
// The copy it would write to OUTPUT is then at WebFsPutCopy, WebFsPutCopySize bytes (none when
// the status is not 0).
EMSCRIPTEN_KEEPALIVE int WebFsPut(const char* imageName, const unsigned char* image,
                                  std::size_t size, int disk, const char* cpmDef,
                                  const char* outputName) {
  return Flushed(PutD88FsOnBytes(imageName, image, size, disk, cpmDef, outputName, fsPutFiles,
                                 fsPutCopy, stdout, stderr));
}
EMSCRIPTEN_KEEPALIVE const unsigned char* WebFsPutCopy() { return fsPutCopy.data(); }
EMSCRIPTEN_KEEPALIVE double WebFsPutCopySize() { return static_cast<double>(fsPutCopy.size()); }

// Forgets the files given and frees the copy.
EMSCRIPTEN_KEEPALIVE void WebFsDropPut() {
  fsPutFiles.clear();
  std::vector<unsigned char>().swap(fsPutCopy);
}

// Walks the archive of the `size` bytes at `data`, named `name`, with d88info's own reader, as
// d88info takes a file for one (not when its header holds as a D88 disk's): returns the members
// found (regular ones, past the limits and damaged ones too), or -1 for a file that d88info
// takes as it lies. The members stay until WebDropWalk; WebWalkError is empty when the archive
// was read to its end, else why it was not.
EMSCRIPTEN_KEEPALIVE int WebArchiveWalk(const char* name, const unsigned char* data,
                                        std::size_t size) {
  walkedMembers.clear();
  lastWalk = ArchiveWalk{};
  walkContainer.clear();
  if (!walkReader.OpenMemory(data, size)) {
    return -1;
  }
  const ArchiveProbe probe =
      HoldsAsD88Disk(walkReader) ? ArchiveProbe{} : ProbeArchive(name, data, size);
  const char* const container = ContainerName(IdentifyFileFormat(walkReader).kind);
  static_cast<void>(walkReader.Open(nullptr));
  if (!probe.archive) {
    return -1;
  }
  walkContainer = container != nullptr ? container : "archive";
  lastWalk = ForEachMember(name, data, size, probe, [](const ArchiveMember& member) {
    // Why, as d88info says it.
    WalkedMember walked{member.name, member.fate, MessageText(MemberDamageText(member.damage)), {}};
    if (member.fate == MemberFate::kUnpacked && member.bytes != nullptr) {
      walked.bytes = *member.bytes;
    }
    walkedMembers.push_back(std::move(walked));
    return true;
  });
  walkError = lastWalk.read ? std::string() : MessageText(ArchiveDamageText(lastWalk.damage));
  return static_cast<int>(walkedMembers.size());
}
EMSCRIPTEN_KEEPALIVE const char* WebWalkContainer() { return walkContainer.c_str(); }
EMSCRIPTEN_KEEPALIVE const char* WebWalkError() { return walkError.c_str(); }
EMSCRIPTEN_KEEPALIVE int WebWalkStopped() { return lastWalk.stopped ? 1 : 0; }
// Member `index` of the last walk: its name's bytes (WebMemberNameSize of them), its fate (0
// unpacked, 1 past a limit, 2 damaged), why it is damaged, and an unpacked one's bytes.
EMSCRIPTEN_KEEPALIVE const char* WebMemberName(int index) {
  return walkedMembers.at(static_cast<std::size_t>(index)).name.data();
}
EMSCRIPTEN_KEEPALIVE double WebMemberNameSize(int index) {
  return static_cast<double>(walkedMembers.at(static_cast<std::size_t>(index)).name.size());
}
EMSCRIPTEN_KEEPALIVE int WebMemberFate(int index) {
  switch (walkedMembers.at(static_cast<std::size_t>(index)).fate) {
    case MemberFate::kUnpacked:
      return 0;
    case MemberFate::kOverLimit:
      return 1;
    case MemberFate::kDamaged:
    default:
      return 2;
  }
}
EMSCRIPTEN_KEEPALIVE const char* WebMemberWhy(int index) {
  return walkedMembers.at(static_cast<std::size_t>(index)).why.c_str();
}
EMSCRIPTEN_KEEPALIVE const unsigned char* WebMemberBytes(int index) {
  return walkedMembers.at(static_cast<std::size_t>(index)).bytes.data();
}
EMSCRIPTEN_KEEPALIVE double WebMemberSize(int index) {
  return static_cast<double>(walkedMembers.at(static_cast<std::size_t>(index)).bytes.size());
}
// Frees the members of the last walk.
EMSCRIPTEN_KEEPALIVE void WebDropWalk() { std::vector<WalkedMember>().swap(walkedMembers); }

// Reads the list in the file `path` of the module's file system, a DAT when `dat` is not 0,
// else a software list, with d88info's own reader (expat) and its limits: 1 when it is read,
// else 0 and WebListError says why in d88info's words.
EMSCRIPTEN_KEEPALIVE int WebLoadList(const char* path, int dat) {
  knownDumps = KnownDumps{};
  ListFailure failure;
  if (!LoadKnownDumps(path, dat != 0 ? ListKind::kDat : ListKind::kSoftwareList, knownDumps,
                      failure)) {
    listError = ListFailureText(failure);
    return 0;
  }
  listError.clear();
  return 1;
}
EMSCRIPTEN_KEEPALIVE const char* WebListError() { return listError.c_str(); }
// The list's name, as the report names it.
EMSCRIPTEN_KEEPALIVE const char* WebListName() {
  return knownDumps.lists.empty() ? "" : knownDumps.lists.front().c_str();
}

// The roms of the list that match the `size` bytes at `data`, by the digests d88info computes
// of them, as d88info finds them: {"count":N,"named":[{"list","software","description","year",
// "publisher","rom"}...]}.
EMSCRIPTEN_KEEPALIVE const char* WebFindKnown(const unsigned char* data, std::size_t size) {
  const KnownMatches matches =
      FindKnown(knownDumps, DigestBytes(data, size), static_cast<std::int64_t>(size));
  knownJson = "{\"count\":" + std::to_string(matches.count) + ",\"named\":[";
  const auto field = [](const char* key, const std::string& value) {
    knownJson += std::string("\"") + key + "\":";
    static_cast<void>(AppendJsonUtf8String(knownJson, value));
  };
  for (std::size_t i = 0; i < matches.named.size(); ++i) {
    const KnownMatch& match = matches.named[i];
    knownJson += i == 0 ? "{" : ",{";
    field("list", *match.list);
    knownJson += ',';
    field("software", match.entry->software);
    knownJson += ',';
    field("description", match.entry->description);
    knownJson += ',';
    field("year", match.entry->year);
    knownJson += ',';
    field("publisher", match.entry->publisher);
    knownJson += ',';
    field("rom", match.rom);
    knownJson += '}';
  }
  knownJson += "]}";
  return knownJson.c_str();
}

// Forgets the list.
EMSCRIPTEN_KEEPALIVE void WebDropList() { knownDumps = KnownDumps{}; }

// d88info's limits on an archive, which the worker keeps to as it unpacks one: the bytes of
// one member, and the bytes unpacked and the members looked at over the whole archive.
EMSCRIPTEN_KEEPALIVE double WebMemberLimit() { return static_cast<double>(kMaxMemberSize); }
EMSCRIPTEN_KEEPALIVE double WebArchiveByteBudget() { return static_cast<double>(kMaxArchiveBytes); }
EMSCRIPTEN_KEEPALIVE double WebArchiveMemberBudget() { return kMaxArchiveMembers; }
// The largest image d88put reads, the largest software list or DAT d88info reads, and the
// largest diskdefs file d88fs reads: the page holds no image for put-back above the first,
// reads no list above the second, and copies no more of a layout file than one byte past the
// third, which d88fs then refuses in its own words.
EMSCRIPTEN_KEEPALIVE double WebPutImageLimit() { return static_cast<double>(kMaxImageInMemory); }
EMSCRIPTEN_KEEPALIVE double WebListLimit() { return static_cast<double>(kMaxListSize); }
EMSCRIPTEN_KEEPALIVE double WebCpmDefLimit() { return static_cast<double>(kMaxDiskdefsSize); }

// The `size` bytes of a name at `name` (a file's or an archive member's, up to a zero byte if
// it holds one) as the commands show it: every byte that is not printable ASCII as \xNN.
EMSCRIPTEN_KEEPALIVE const char* WebEscapedName(const unsigned char* name, std::size_t size) {
  const std::string text =
      size == 0 ? std::string() : std::string(reinterpret_cast<const char*>(name), size);
  escapedName = EscapedText(text.c_str());
  return escapedName.c_str();
}

}  // extern "C"
