// d88info on the files that people really give it: other formats that are no D88 image, the
// variants that real collections hold, and the reasons why tasvek passes a file over. Each
// image is written from literal bytes, one row per behaviour.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/image_builder.h"
#include "tests/process_runner.h"
#include "tests/temp_dir.h"
#include "tests/text_stream.h"

namespace {

const char kImageName[] = "image.d88";

Bytes Literal(const std::string& bytes) { return Bytes(bytes.begin(), bytes.end()); }

// d88info on `image`, text (json false) or JSON: its status and output with "\n" line ends.
ProcessResult RunInfoOn(const Bytes& image, bool json) {
  TempDir dir;
  WriteFile(dir.Path() / kImageName, image);
  std::vector<std::string> args;
  if (json) {
    args.push_back("--json");
  }
  args.push_back(kImageName);
  ProcessResult result = RunProcess(D88INFO_PATH, args, dir.Path());
  result.out = PlainText(result.out);
  return result;
}

// Bytes of xorshift64, as bench/make_hostile_images writes them.
Bytes RandomBytes(std::size_t size) {
  Bytes bytes(size);
  std::uint64_t state = 0x9E3779B97F4A7C15u;
  for (unsigned char& byte : bytes) {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    byte = static_cast<unsigned char>(state >> 56);
  }
  return bytes;
}

// The first bytes of a file of each kind, padded to the size of a disk header and beyond with
// what such a file holds there.
Bytes Padded(const std::string& start, std::size_t size, unsigned char fill) {
  Bytes bytes = Literal(start);
  bytes.resize(size, fill);
  return bytes;
}

struct FormatCase {
  const char* what;
  Bytes image;
  const char* container;  // as JSON gives it
  const char* words;      // the text report's reason
};

TEST(D88InfoRealImagesTest, SaysInOneLineThatAFileIsNoD88Image) {
  // A ZIP local header of a stored member whose CRC and sizes are zero, so that the bytes a
  // D88 header reserves are zero as well.
  const Bytes zip = Padded(std::string("PK\x03\x04\x0A\x00\x00\x00\x00\x00", 10), 1000, 0);
  const FormatCase cases[] = {
      {"ZIP", zip, "\"zip\"", "a ZIP archive"},
      {"empty ZIP", Literal(std::string("PK\x05\x06", 4) + std::string(18, '\0')), "\"zip\"",
       "a ZIP archive"},
      {"gzip", Padded("\x1F\x8B\x08\x00", 900, 0x55), "\"gzip\"", "gzip-compressed data"},
      {"bzip2", Padded("BZh91AY&SY", 900, 0x55), "\"bzip2\"", "bzip2-compressed data"},
      {"xz",
       Padded(std::string("\xFD"
                          "7zXZ\x00",
                          6),
              900, 0),
       "\"xz\"", "xz-compressed data"},
      {"7z", Padded("7z\xBC\xAF\x27\x1C\x00\x04", 900, 0), "\"7z\"", "a 7z archive"},
      {"LZH", Padded("\x2A\x51-lh5-\x10\x00\x00\x00", 900, 0), "\"lzh\"", "an LZH archive"},
      {"RAR", Padded("Rar!\x1A\x07\x01\x00", 900, 0), "\"rar\"", "a RAR archive"},
      {"PNG", Padded("\x89PNG\r\n\x1A\n\x00\x00\x00\x0DIHDR", 2000, 0), "\"png\"", "a PNG image"},
      {"JPEG", Padded("\xFF\xD8\xFF\xE0\x00\x10JFIF", 900, 0), "\"jpeg\"", "a JPEG image"},
      {"GIF", Padded("GIF89a\x01\x00\x01\x00", 900, 0), "\"gif\"", "a GIF image"},
      {"PDF", Padded("%PDF-1.4\n", 900, ' '), "\"pdf\"", "a PDF document"},
      {"text", Padded("# notes\r\nDisk 1: \x83\x51\x81\x5B\x83\x80\n\tside A\n", 3000, 'x'),
       "\"text\"", "a text file"},
      {"short text", Literal("hi\n"), "\"text\"", "a text file"},
      {"random bytes", RandomBytes(1 << 20), "null", "its first bytes are no disk header"},
      {"empty file", {}, "null", "empty file"},
  };
  for (const FormatCase& c : cases) {
    SCOPED_TRACE(c.what);
    const ProcessResult text = RunInfoOn(c.image, false);
    EXPECT_EQ(text.exitStatus, 0);
    EXPECT_EQ(text.out,
              std::string("image: image.d88\nformat: not a D88 image (") + c.words + ")\n");
    EXPECT_EQ(text.err, "");
    const ProcessResult json = RunInfoOn(c.image, true);
    EXPECT_EQ(json.exitStatus, 0);
    EXPECT_EQ(json.out,
              std::string("{\"image\":\"image.d88\",\"format\":\"not_d88\",\"container\":") +
                  c.container +
                  ",\"disk_count\":0,\"disks\":[],\"cut_read\":false,\"cut\":[],"
                  "\"problems\":[]}\n");
  }
}

// Damaged D88 images stay D88 images: a header cut short, reserved bytes that a writer
// filled but a table that holds a disk, wild fields, a header of zeros.
TEST(D88InfoRealImagesTest, CallsADamagedImageD88) {
  Bytes filled(688 + 16, 0);
  std::fill(filled.begin() + 0x10, filled.begin() + 0x1A, 0xA5);
  PutLe32(filled, 0x1C, 704);
  PutLe32(filled, 0x20, 688);
  Bytes wild(688, 0);
  PutLe32(wild, 0x1C, 0xFFFFFFFF);
  PutLe32(wild, 0x20 + 4 * 7, 0x80000000u);
  const std::pair<const char*, Bytes> cases[] = {
      {"a header cut short", Bytes(300, 0)},
      {"reserved bytes filled", filled},
      {"wild disk size and offsets", wild},
      {"a name of 16 bytes then zeros", Padded("ABCDEFGHIJKLMNOP", 688, 0)},
  };
  for (const auto& [what, image] : cases) {
    SCOPED_TRACE(what);
    const ProcessResult text = RunInfoOn(image, false);
    EXPECT_EQ(text.out.rfind("image: image.d88\nformat: D88\ndisks: ", 0), 0u) << text.out;
  }
}

}  // namespace
