#include "put/d88put_command.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "cli/command_line.h"
#include "cli/option_table.h"
#include "cli/output_file.h"
#include "cut/cut_table.h"
#include "put/input_files.h"
#include "putback/put_back.h"
#include "report/escaped_text.h"
#include "report/put_words.h"
#include "report/survey_words.h"
#include "survey/file_format.h"

namespace {

enum PutOption { kJson, kForce, kFrom };

const CommandSpec kSpec = {
    "d88put",
    "IMAGE OUTPUT",
    "Writes a copy of IMAGE to OUTPUT in which PROG, OP and CAST from DIR fill the sectors\n"
    "that tasvek cuts them from; every other byte is IMAGE's.\n"
    "Exit status 0 when every file found was put and OUTPUT written, else 1.\n",
    "a file",
    15,
    {
        // Taken only to be refused once the command line is read, so that an unknown option
        // after it is still the one said.
        {kJson, "--json", nullptr, nullptr, false},
        {kForce, "--force", nullptr, "write over sectors with a status or a deleted-data mark too",
         false},
        {kFrom, "--from", "DIR", "take the files from DIR (default: the current directory)", false},
    }};

constexpr int kFailed = 1;

struct Options {
  bool force = false;
  std::string dir = ".";  // the last --from
};

void SayError(std::FILE* err, const std::string& text) { Say(err, "d88put: " + text + "\n"); }

std::string Quoted(const std::string& path) { return EscapedText(path.c_str()); }

// Why the image that `image` has open is refused before any file is looked at: it is no D88
// image; empty when it is one.
std::string RefusalOfFormat(D88Reader& image, const std::string& imagePath) {
  const FileFormat format = IdentifyFileFormat(image);
  if (format.kind == FileKind::kD88) {
    return "";
  }
  const std::string packed = ArchiveRefusalText(format, Quoted(imagePath));
  return !packed.empty()
             ? packed
             : Quoted(imagePath) + " is not a D88 image (" + FormatReasonText(format) + ")";
}

std::string SameFileText(const std::string& outputPath) {
  return Quoted(outputPath) + " is the image itself; the image is never written";
}

// Refusals that come before any file is looked at; empty when IMAGE and OUTPUT may be used.
std::string RefusalOfPaths(D88Reader& image, const std::string& imagePath,
                           const std::string& outputPath) {
  std::string format = RefusalOfFormat(image, imagePath);
  if (!format.empty()) {
    return format;
  }
  // The copy must never replace the image it is made from, by whatever path OUTPUT leads there.
  if (image.IsOpenImage(outputPath.c_str())) {
    return SameFileText(outputPath);
  }
  if (KindOfOutput(outputPath) == OutputKind::kOther) {
    return Quoted(outputPath) + " exists and is not a regular file; it is left as it is";
  }
  return "";
}

std::string ImageReadText(ImageRead read, const std::string& imagePath) {
  switch (read) {
    case ImageRead::kSizeUnknown:
      return "the size of " + Quoted(imagePath) + " cannot be found";
    case ImageRead::kTooLarge:
      return Quoted(imagePath) + " is larger than " + std::to_string(kMaxImageInMemory >> 20) +
             " MiB, more than any disk image holds";
    case ImageRead::kShort:
      return Quoted(imagePath) + " cannot be read in full";
    case ImageRead::kRead:
    default:
      return "";
  }
}

// Prints what became of each file found.
void SayOutcomes(const PutResult& result, std::FILE* out, std::FILE* err) {
  for (const PutOutcome& outcome : result.files) {
    if (!outcome.present) {
      continue;
    }
    static_cast<void>(std::fprintf(out, "putting ... %s\n", outcome.entry->name));
    // The line must be out before a refusal on standard error, so that a log keeps the order.
    static_cast<void>(std::fflush(out));
    if (outcome.refusal == PutRefusal::kNone) {
      static_cast<void>(std::fprintf(out, "%s\n", PutLineText(outcome).c_str()));
    } else {
      SayError(err, RefusalText(outcome));
    }
  }
  static_cast<void>(std::fflush(out));
}

// The step that the command on files and on bytes share, once the image's bytes and the files
// are had: puts the files into the bytes and says what became of each. False, said, when the
// copy is not to be written; else `result.image` is the copy.
bool PutAndSay(std::vector<unsigned char> bytes, const FolderFiles& files, bool force,
               const std::string& dir, const std::string& outputPath, PutResult& result,
               std::FILE* out, std::FILE* err) {
  if (!files.trouble.empty()) {
    SayError(err, files.trouble);
    return false;
  }
  result = PutBack(std::move(bytes), files.inputs, force);
  if (!result.anyPresent) {
    SayError(err, NoFilesText(Quoted(dir)));
    return false;
  }
  SayOutcomes(result, out, err);
  if (!result.put) {
    SayError(err, Quoted(outputPath) + " not written");
    return false;
  }
  return true;
}

// True when the copy that `proof` has just opened (`opened`) reads back as every file put, as
// tasvek reads it; closes it.
bool CopyReadsBack(D88Reader& proof, bool opened, const PutInput* inputs) {
  const bool readsBack = opened && RunsReadBack(proof, inputs);
  static_cast<void>(proof.Open(nullptr));
  return readsBack;
}

void SayNotReadBack(const std::string& outputPath, std::FILE* err) {
  SayError(err, NotReadBackText(Quoted(outputPath)));
}

// Proves that the copy reads back as every file put, as tasvek reads it from memory, and
// writes it as OUTPUT, proved again byte for byte against the file flushed to the disk; false,
// with a message and no file left, on any failure.
bool WriteAndProve(D88Reader& proof, const PutResult& result, const PutInput* inputs,
                   const std::string& outputPath) {
  if (!CopyReadsBack(proof, proof.OpenMemory(result.image.data(), result.image.size()), inputs)) {
    SayNotReadBack(outputPath, stderr);
    return false;
  }
  OutputOptions options;
  options.tempPrefix = ".d88put-";
  switch (WriteOutputFile(outputPath, result.image.data(), result.image.size(), options)) {
    case OutputWrite::kWritten:
      return true;
    case OutputWrite::kNotReadBack:
      SayError(stderr, NotReadBackWrittenText(Quoted(outputPath)));
      return false;
    case OutputWrite::kFailed:
    default:
      SayError(stderr, "cannot write " + Quoted(outputPath) + ": " + std::strerror(errno));
      return false;
  }
}

}  // namespace

int RunD88Put(D88Reader& reader, int argc, const char* const* argv) {
  const CommandLine line = ParseCommandLine(argc, argv, kSpec);
  if (SayUnknownOption(line, kSpec, stderr)) {
    return kFailed;
  }
  if (Given(line, kJson)) {
    Say(stderr, "d88put: unknown option --json\n" + HelpText(kSpec));
    return kFailed;
  }
  if (line.help || line.version) {
    Say(stdout, HelpOrVersion(line, kSpec));
    return std::fflush(stdout) == 0 ? 0 : kFailed;
  }
  if (!line.missingValue.empty() || line.files.size() != 2) {
    Say(stderr, HelpText(kSpec));
    return kFailed;
  }
  Options options;
  for (const GivenOption& g : line.given) {
    options.force = options.force || g.id == kForce;
    options.dir = g.id == kFrom ? g.value : options.dir;
  }
  const std::string& imagePath = line.files[0];
  const std::string& outputPath = line.files[1];
  if (!OpenOrSay(reader, imagePath, "d88put", stderr)) {
    return kFailed;
  }
  std::string refusal = RefusalOfPaths(reader, imagePath, outputPath);
  std::vector<unsigned char> bytes;
  if (refusal.empty()) {
    refusal = ImageReadText(ReadWholeImage(reader, bytes), imagePath);
  }
  // The image is read whole: it is closed before anything is written.
  static_cast<void>(reader.Open(nullptr));
  if (!refusal.empty()) {
    SayError(stderr, refusal);
    return kFailed;
  }

  FolderFiles files;
  ReadFolderFiles(options.dir, files);
  // The copy must never replace a file it is made of: `d88put IMAGE PROG` reads PROG.
  const int named = files.trouble.empty() ? FileNamedBy(files, outputPath) : -1;
  if (named >= 0) {
    SayError(stderr, FilePutText(Quoted(outputPath), Quoted(files.paths[named])));
    return kFailed;
  }
  PutResult result;
  if (!PutAndSay(std::move(bytes), files, options.force, options.dir, outputPath, result, stdout,
                 stderr)) {
    return kFailed;
  }
  return WriteAndProve(reader, result, files.inputs, outputPath) ? 0 : kFailed;
}

int PutD88OnBytes(D88Reader& reader, bool force, const Source& image,
                  const std::vector<Source>& given, const std::string& outputName,
                  std::vector<unsigned char>& copy, Io io) {
  copy.clear();
  if (!reader.OpenMemory(image.data, image.size)) {
    Say(io.err, "d88put: cannot open " + Quoted(image.name) + ": " + std::strerror(EINVAL) + "\n");
    return kFailed;
  }
  // In one folder, the only path from OUTPUT to IMAGE is IMAGE's own name.
  std::string refusal = RefusalOfFormat(reader, image.name);
  if (refusal.empty() && outputName == image.name) {
    refusal = SameFileText(outputName);
  }
  if (refusal.empty() && reader.GetImageSize() > kMaxImageInMemory) {
    refusal = ImageReadText(ImageRead::kTooLarge, image.name);
  }
  static_cast<void>(reader.Open(nullptr));
  if (!refusal.empty()) {
    SayError(io.err, refusal);
    return kFailed;
  }

  FolderFiles files;
  TakeGivenFiles(given, files);
  // In one folder, the only path from OUTPUT to a file put is its own name.
  for (int i = 0; files.trouble.empty() && i < kCutEntryCount; ++i) {
    if (files.inputs[i].present && outputName == kCutTable[i].name) {
      SayError(io.err, FilePutText(Quoted(outputName), Quoted(files.paths[i])));
      return kFailed;
    }
  }
  PutResult result;
  if (!PutAndSay(std::vector<unsigned char>(image.data, image.data + image.size), files, force, ".",
                 outputName, result, io.out, io.err)) {
    return kFailed;
  }
  // The same proof as of the file written: the copy read back by the reader, from memory.
  if (!CopyReadsBack(reader, reader.OpenMemory(result.image.data(), result.image.size()),
                     files.inputs)) {
    SayNotReadBack(outputName, io.err);
    return kFailed;
  }
  copy = std::move(result.image);
  return 0;
}

const CommandSpec& D88PutSpec() { return kSpec; }
