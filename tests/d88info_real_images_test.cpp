// d88info on the files that people really give it: other formats that are no D88 image, the
// variants that real collections hold, and the reasons why tasvek passes a file over. Each
// image is written from literal bytes, one row per behaviour.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "report/sjis_name.h"
#include "tests/d88info_test_fixture.h"
#include "tests/image_builder.h"
#include "tests/process_runner.h"
#include "tests/temp_dir.h"
#include "tests/text_stream.h"

namespace tasvek_test {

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

// The first bytes of a file of each kind, padded to the size of a disk header and beyond with
// what such a file holds there.
template <std::size_t N>
Bytes Padded(const char (&start)[N], std::size_t size, unsigned char fill) {
  // Every byte of the literal, zeros included, but its terminating zero.
  Bytes bytes(start, start + N - 1);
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
  // A ZIP of one empty stored member "a", whose CRC and sizes in the local header are zero, so
  // that the bytes a D88 header reserves are zero as well.
  const Bytes zip = Padded(
      "PK\x03\x04\x0A\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00"
      "\x00\x00\x00\x00\x00\x00\x01\x00\x00\x00"
      "a"
      "PK\x01\x02\x0A\x00\x0A\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00"
      "\x00\x00\x00\x00\x00\x00\x00\x00\x00\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00"
      "\x00\x00\x00\x00\x00\x00\x00\x00"
      "a"
      "PK\x05\x06\x00\x00\x00\x00\x01\x00\x01\x00\x2F\x00\x00\x00\x1F\x00\x00\x00\x00\x00",
      1000, 0);
  const FormatCase cases[] = {
      {"ZIP", zip, "\"zip\"", "a ZIP archive"},
      {"empty ZIP", Literal(std::string("PK\x05\x06", 4) + std::string(18, '\0')), "\"zip\"",
       "a ZIP archive"},
      {"gzip", Padded("\x1F\x8B\x08\x00", 900, 0x55), "\"gzip\"", "gzip-compressed data"},
      {"bzip2", Padded("BZh91AY&SY", 900, 0x55), "\"bzip2\"", "bzip2-compressed data"},
      {"xz",
       Padded("\xFD"
              "7zXZ\x00",
              900, 0),
       "\"xz\"", "xz-compressed data"},
      {"7z", Padded("7z\xBC\xAF\x27\x1C\x00\x04", 900, 0), "\"7z\"", "a 7z archive"},
      {"LZH", Padded("\x2A\x51-lh5-\x10\x00\x00\x00", 900, 0), "\"lzh\"", "an LZH archive"},
      // The method at offset 2, "-lh" or "-lz", then its letter and "-" at offset 6.
      {"LZH of a method -lz", Padded("\x2A\x51-lz5-\x10\x00\x00\x00", 900, 0xE5), "\"lzh\"",
       "an LZH archive"},
      {"-lh5 with no - at offset 6", Padded("\x2A\x51-lh5x\x10\x00\x00\x00", 900, 0xE5), "null",
       "its first bytes are no disk header"},
      {"-lh5- at offset 3", Padded("\x2A\x51\x00-lh5-\x10\x00\x00", 900, 0xE5), "null",
       "its first bytes are no disk header"},
      {"-lh5- at offset 1", Padded("\x2A-lh5-\x10\x00\x00\x00", 900, 0xE5), "null",
       "its first bytes are no disk header"},
      {"RAR", Padded("Rar!\x1A\x07\x01\x00", 900, 0), "\"rar\"", "a RAR archive"},
      {"PNG", Padded("\x89PNG\r\n\x1A\n\x00\x00\x00\x0DIHDR", 2000, 0), "\"png\"", "a PNG image"},
      {"JPEG", Padded("\xFF\xD8\xFF\xE0\x00\x10JFIF", 900, 0), "\"jpeg\"", "a JPEG image"},
      {"GIF", Padded("GIF89a\x01\x00\x01\x00", 900, 0), "\"gif\"", "a GIF image"},
      {"PDF", Padded("%PDF-1.4\n", 900, ' '), "\"pdf\"", "a PDF document"},
      {"text", Padded("# notes\r\nDisk 1: \x83\x51\x81\x5B\x83\x80\n\tside A\n", 3000, 'x'),
       "\"text\"", "a text file"},
      {"short text", Literal("hi\n"), "\"text\"", "a text file"},
      {"random bytes", XorshiftBytes(1 << 20), "null", "its first bytes are no disk header"},
      {"bytes of 0x20 and above that break into no lines", Bytes(2000, 0xE5), "null",
       "its first bytes are no disk header"},
      {"a header of zeros after which a disk follows",
       Concat({Bytes(688, 0), BuildDisk(CutTracksOnly('A'))}), "null", "zero bytes"},
      {"empty file", {}, "null", "empty file"},
  };
  for (const FormatCase& c : cases) {
    SCOPED_TRACE(c.what);
    const ProcessResult text = RunInfoOn(c.image, false);
    EXPECT_EQ(text.exitStatus, 0);
    // An archive's report ends with the names of its members that are no D88 images.
    const std::string head =
        std::string("image: image.d88\nformat: not a D88 image (") + c.words + ")\n";
    const std::string kept = WithoutDigests(text.out);
    const std::size_t blank = kept.find("\n\n");
    EXPECT_EQ(kept.substr(0, blank == std::string::npos ? blank : blank + 1), head);
    EXPECT_NE(text.out.find("\ndata sha1: not computed, the file is no D88 image\n"),
              std::string::npos);
    EXPECT_EQ(text.err, "");
    const ProcessResult json = RunInfoOn(c.image, true);
    EXPECT_EQ(json.exitStatus, 0);
    // The digests of the file, which the tests of the digests check, stand before the disks.
    std::string withoutDigests = json.out;
    const std::size_t digests = withoutDigests.find(",\"member\":");
    const std::size_t disks = withoutDigests.find(",\"disks\":");
    ASSERT_LT(digests, disks) << json.out;
    EXPECT_NE(json.out.find(",\"data_sha1\":null,"), std::string::npos);
    withoutDigests.erase(digests, disks - digests);
    EXPECT_EQ(withoutDigests, std::string("{\"image\":\"image.d88\",\"image_hex\":null,"
                                          "\"format\":\"not_d88\",\"container\":") +
                                  c.container +
                                  ",\"raw_geometry\":null,\"disk_count\":0,\"disks\":[],\"cut_"
                                  "read\":false,\"cut_note\":null,\"cut_needs_"
                                  "unpacking\":false,\"cut\":[],"
                                  "\"notes\":[],\"problems\":[]}\n");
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
      {"a header cut short", Padded("CUT SHORT", 300, 0)},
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

// The disk size field and the first `entries` track offsets of the disk at `start`, moved by
// `delta`.
void MoveOffsets(Bytes& image, std::size_t start, std::size_t entries, int delta) {
  const auto move = [&](std::size_t at) {
    const std::uint32_t value = static_cast<std::uint32_t>(image[at]) |
                                static_cast<std::uint32_t>(image[at + 1]) << 8 |
                                static_cast<std::uint32_t>(image[at + 2]) << 16 |
                                static_cast<std::uint32_t>(image[at + 3]) << 24;
    if (value != 0) {
      PutLe32(image, at, static_cast<std::uint32_t>(static_cast<std::int64_t>(value) + delta));
    }
  };
  move(start + 0x1C);
  for (std::size_t t = 0; t < entries; ++t) {
    move(start + 0x20 + 4 * t);
  }
}

// A disk as an older writer stores it: the header ends at 0x2A0 after 160 track entries.
Bytes ShortTable(const DiskData& disk) {
  Bytes image = BuildDisk(disk);
  image.erase(image.begin() + 0x2A0, image.begin() + 0x2B0);
  // Entries 160 to 163 are now the first record's bytes.
  MoveOffsets(image, 0, 160, -16);
  return image;
}

// The tasvek files of a standard disk tagged 'A', every one whole.
std::map<std::string, Bytes> WholeCut() {
  return {{"PROG", RunText('A', 2, 1, 184)},
          {"OP", RunText('A', 35, 15, 5)},
          {"CAST", RunText('A', 34, 8, 6)}};
}

std::map<std::string, Bytes> TasvekFiles(const Bytes& image) {
  TempDir dir;
  WriteFile(dir.Path() / kImageName, image);
  const ProcessResult result = RunProcess(TASVEK_PATH, {kImageName}, dir.Path());
  EXPECT_EQ(result.exitStatus, 0);
  std::map<std::string, Bytes> files = FilesIn(dir.Path());
  files.erase(kImageName);
  return files;
}

std::string CutTrackLines() {
  return "  tracks 2-13 (C 1-6): 16 records, N 1, R 1-16\n"
         "  tracks 34-36 (C 17-18): 16 records, N 1, R 1-16\n";
}

struct VariantCase {
  const char* what;
  Bytes image;
  std::string tracks;                // the track lines of disk 0, from its first to the cut section
  std::string notes;                 // the notes section's lines
  std::string json;                  // the start of the JSON notes
  std::map<std::string, Bytes> cut;  // what tasvek writes
  int disks = 1;
};

// Every record of the disk claims `count` as its sector count.
DiskData WithSectorCount(DiskData disk, int count) {
  for (TrackData& track : disk.tracks) {
    for (SectorRecord& record : track.records) {
      record.sectorCount = count;
    }
  }
  return disk;
}

// The track entries of the cut tracks' disk that name no track hold `value`.
Bytes UnusedEntriesHold(Bytes image, std::uint32_t value) {
  for (std::size_t t = 0; t < 164; ++t) {
    if ((t < 2 || (t > 13 && t < 34) || t > 36) && image[0x20 + 4 * t] == 0 &&
        image[0x21 + 4 * t] == 0) {
      PutLe32(image, 0x20 + 4 * t, value);
    }
  }
  return image;
}

// Entries 84 to 163 of a 2D disk of 80 tracks point at earlier tracks and into their data.
Bytes LeftoverEntries() {
  Bytes image = BuildDisk(StandardDisk('A', 80));
  for (std::size_t t = 84; t < 164; ++t) {
    PutLe32(image, 0x20 + 4 * t, static_cast<std::uint32_t>(688 + 4352 * (t - 84) + 272 * (t % 3)));
  }
  return image;
}

// A single-sided disk of 4 cylinders whose table entry c holds cylinder c, head 0.
Bytes ByCylinder(int mediaType) {
  DiskData disk;
  disk.mediaType = mediaType;
  for (int c = 0; c < 4; ++c) {
    TrackData track{c, {}};
    for (int r = 1; r <= 16; ++r) {
      track.records.push_back(SectorRecord{c, 0, r, 1, 16, -1, Bytes(256, 0xE5)});
    }
    disk.tracks.push_back(track);
  }
  return BuildDisk(disk);
}

// A writer with fixed track slots of 0x1600 bytes: tracks 0 to 79 of a 2D disk, each slot's
// records followed by zeros, and the spare tracks 80 to 83 left all zero.
Bytes FixedSlots() {
  const std::size_t slot = 0x1600;
  Bytes image(688 + 84 * slot, 0);
  PutLe32(image, 0x1C, static_cast<std::uint32_t>(image.size()));
  for (std::size_t t = 0; t < 84; ++t) {
    PutLe32(image, 0x20 + 4 * t, static_cast<std::uint32_t>(688 + t * slot));
  }
  for (const TrackData& track : StandardDisk('A', 80).tracks) {
    std::size_t at = 688 + static_cast<std::size_t>(track.track) * slot;
    for (const SectorRecord& record : track.records) {
      const Bytes bytes = RecordBytes(record);
      std::copy(bytes.begin(), bytes.end(), image.begin() + static_cast<std::ptrdiff_t>(at));
      at += bytes.size();
    }
  }
  return image;
}

// The tracks of the runs with every record marked single density (FM), 16 of 256 bytes a
// track, as some images of MFM disks mark them: 4,096 bytes, where an FM track holds 3,125.
Bytes MarkedFm() {
  DiskData disk = CutTracksOnly('A');
  for (TrackData& t : disk.tracks) {
    for (SectorRecord& r : t.records) {
      r.density = 0x40;
    }
  }
  return BuildDisk(disk);
}

// Tracks 0 to 3 of a 2HD disk, 8 sectors of 1,024 bytes, under media byte 0x00 (2D).
Bytes TwoHdUnder2D() {
  DiskData disk;
  for (int t = 0; t < 4; ++t) {
    TrackData track{t, {}};
    for (int r = 1; r <= 8; ++r) {
      track.records.push_back(SectorRecord{t >> 1, t & 1, r, 3, 8, -1, Bytes(1024, 0xE5)});
    }
    disk.tracks.push_back(track);
  }
  return BuildDisk(disk);
}

// The disk whose name "by_github_ORYZAPAO" runs on into bytes 0x10 and 0x11.
Bytes LongName() {
  DiskData disk = CutTracksOnly('A');
  disk.name = "by_github_ORYZAP";
  Bytes image = BuildDisk(disk);
  image[0x10] = 'A';
  image[0x11] = 'O';
  return image;
}

TEST(D88InfoRealImagesTest, ReadsTheVariantsAsTheirWritersMeantThem) {
  const Bytes full = BuildDisk(CutTracksOnly('A'));
  const std::string size = std::to_string(full.size());
  Bytes padded = full;
  padded.resize(full.size() + 2000, 0x1A);
  Bytes zeroPadded = full;
  zeroPadded.resize(full.size() + 1500, 0x00);
  Bytes unusedTwoDisks = UnusedEntriesHold(full, static_cast<std::uint32_t>(full.size()));
  const std::size_t fullSize = full.size();
  unusedTwoDisks = Concat({unusedTwoDisks, full});
  const std::string allByCylinder = "  tracks 0-3 (C 0-3 H 0): 16 records, N 1, R 1-16\n";
  const std::string standard80 = "  tracks 0-79 (C 0-39): 16 records, N 1, R 1-16\n";
  const VariantCase cases[] = {
      {"a track table of 160 entries", ShortTable(CutTracksOnly('A')), CutTrackLines(),
       "  disk 0: short_track_table, the first track starts at 672 (0x2A0), so the track table "
       "holds 160 entries and entries 160 to 163 are the first track's bytes\n",
       "{\"kind\":\"short_track_table\",\"disk\":0,\"entries\":160,", WholeCut()},
      {"unused entries hold the disk size, and a second disk follows", unusedTwoDisks,
       CutTrackLines(),
       "  disk 0: unused_entries_at_disk_end, 149 entries hold the disk size " +
           SizeText(fullSize) + ", marking unused tracks\n",
       "{\"kind\":\"unused_entries_at_disk_end\",\"disk\":0,\"entries\":149,", WholeCut(), 2},
      {"entries past a 2D disk's 84 tracks point into earlier tracks", LeftoverEntries(),
       standard80,
       "  disk 0: leftover_entries, 80 entries past the 84 tracks of the media repeat or point "
       "into earlier tracks' data\n",
       "{\"kind\":\"leftover_entries\",\"disk\":0,\"entries\":80,\"media_tracks\":84,", WholeCut()},
      {"sector counts stored byte-swapped", BuildDisk(WithSectorCount(CutTracksOnly('A'), 0x1000)),
       "  tracks 2-13 (C 1-6): 16 records, N 1, R 1-16, sector count 4096\n"
       "  tracks 34-36 (C 17-18): 16 records, N 1, R 1-16, sector count 4096\n",
       "  disk 0: swapped_sector_counts, 15 tracks store their sector count byte-swapped (0x1000 "
       "for 16); the records are listed by it\n",
       "{\"kind\":\"swapped_sector_counts\",\"disk\":0,\"tracks\":15,", WholeCut()},
      {"a 1D disk indexed by cylinder",
       ByCylinder(0x30),
       allByCylinder,
       "  disk 0: single_sided_by_cylinder, the single-sided disk's table is indexed by "
       "cylinder: each track holds head 0 of the cylinder of its index\n",
       "{\"kind\":\"single_sided_by_cylinder\",\"disk\":0,\"detail\"",
       {}},
      {"a 1DD disk indexed by cylinder",
       ByCylinder(0x40),
       allByCylinder,
       "  disk 0: single_sided_by_cylinder, the single-sided disk's table is indexed by "
       "cylinder: each track holds head 0 of the cylinder of its index\n",
       "{\"kind\":\"single_sided_by_cylinder\",\"disk\":0,\"detail\"",
       {}},
      {"0x1A padding after the last disk", padded, CutTrackLines(),
       "  file: trailing_padding, 2000 (0x7D0) bytes of 0x1A from offset " + SizeText(full.size()) +
           " to the end of the file are padding, no disk\n",
       "{\"kind\":\"trailing_padding\",\"disk\":null,\"offset\":" + size +
           ",\"bytes\":2000,\"value\":26,",
       WholeCut()},
      {"fixed track slots with spare tracks left zero", FixedSlots(),
       standard80 + "  tracks 80-83 (C 40-41): unformatted\n",
       "  disk 0: unformatted_tracks, 4 tracks hold only zero bytes, a slot its writer never "
       "formatted: tracks 80-83\n",
       "{\"kind\":\"unformatted_tracks\",\"disk\":0,\"tracks\":4,", WholeCut()},
      {"a 2HD layout under media 0x00",
       TwoHdUnder2D(),
       "  tracks 0-3 (C 0-1): 8 records, N 3, R 1-8\n",
       "  disk 0: media_type_mismatch, the media type 0x00 (2D) names a track of at most 6250 "
       "bytes, but 4 tracks hold more data, up to 8192 bytes: the geometry is 2HD's (0x20)\n",
       "{\"kind\":\"media_type_mismatch\",\"disk\":0,\"media_type\":0,\"tracks\":4,"
       "\"most_track_data\":8192,\"geometry_media\":\"2HD\",",
       {}},
      {"16 FM records of 256 bytes a track on a 2D disk", MarkedFm(),
       "  tracks 2-13 (C 1-6): 16 records, N 1, R 1-16, single density (FM)\n"
       "  tracks 34-36 (C 17-18): 16 records, N 1, R 1-16, single density (FM)\n",
       "  disk 0: density_mismatch, the records of 15 tracks marked single density (FM) hold up "
       "to 4096 bytes of data a track, more than the 3125 bytes an FM track holds at 250 kbit/s "
       "and 300 rpm, the rate of the media type 0x00 (2D): the density byte is not the one the "
       "track was written in\n",
       "{\"kind\":\"density_mismatch\",\"disk\":0,\"media_type\":0,\"density\":64,\"tracks\":15,"
       "\"most_track_data\":4096,\"track_capacity\":3125,",
       WholeCut()},
      {"a name of 18 characters", LongName(), CutTrackLines(),
       "  disk 0: long_name, the name runs on past its 16 bytes into the reserved bytes: "
       "\"by_github_ORYZAPAO\", 18 bytes; the disk's name is its first 16\n",
       "{\"kind\":\"long_name\",\"disk\":0,\"bytes\":18,\"name\":\"by_github_ORYZAPAO\",",
       WholeCut()},
      {"zero padding long enough to hold disk headers", zeroPadded, CutTrackLines(),
       "  file: trailing_padding, 1500 (0x5DC) bytes of 0x00 from offset " + SizeText(full.size()) +
           " to the end of the file are padding, no disk\n",
       "{\"kind\":\"trailing_padding\",\"disk\":null,\"offset\":" + size +
           ",\"bytes\":1500,\"value\":0,",
       WholeCut()},
  };
  for (const VariantCase& c : cases) {
    SCOPED_TRACE(c.what);
    const ProcessResult text = RunInfoOn(c.image, false);
    EXPECT_EQ(text.exitStatus, 0);
    EXPECT_EQ(text.out.rfind(
                  "image: image.d88\nformat: D88\ndisks: " + std::to_string(c.disks) + "\n", 0),
              0u)
        << text.out;
    const std::size_t first = text.out.find("\n  track");
    const std::size_t cut = text.out.find("\n\n", first);
    ASSERT_NE(first, std::string::npos) << text.out;
    ASSERT_NE(cut, std::string::npos) << text.out;
    EXPECT_EQ(text.out.substr(first + 1, cut - first), c.tracks);
    const std::size_t notes = text.out.find("\nnotes\n");
    ASSERT_NE(notes, std::string::npos) << text.out;
    EXPECT_EQ(text.out.substr(notes + 7), c.notes);
    const ProcessResult json = RunInfoOn(c.image, true);
    EXPECT_NE(json.out.find(",\"notes\":[" + c.json), std::string::npos) << json.out;
    EXPECT_NE(json.out.find("}],\"problems\":[]}\n"), std::string::npos) << json.out;
    EXPECT_EQ(TasvekFiles(c.image), c.cut);
  }
}

// Peers read a status byte of 0x10 as deleted data; a mark of 0x10 beside it says the same.
TEST(D88InfoRealImagesTest, NamesStatus0x10DeletedData) {
  DiskData disk = CutTracksOnly('A');
  disk.tracks[0].records[3].status = 0x10;
  disk.tracks[0].records[4].status = 0x10;
  disk.tracks[0].records[4].deleted = 0x10;
  const ProcessResult text = RunInfoOn(BuildDisk(disk), false);
  EXPECT_NE(text.out.find("  track 2 (C 1 H 0): 16 records, N 1, R 1-16\n"
                          "    record 3 (1/0/4/1): status 0x10 (deleted data)\n"
                          "    record 4 (1/0/5/1): status 0x10 (deleted data), deleted data\n"),
            std::string::npos)
      << text.out;
  EXPECT_NE(WithoutDigests(text.out).find(
                "  PROG: track 2 sector 1, 47104 bytes: whole run present; 2 sectors "
                "flagged: track 2 R 4 deleted data, track 2 R 5 deleted data\n"),
            std::string::npos)
      << text.out;
  EXPECT_NE(text.out.find("\nnotes\n  disk 0: deleted_data_status, 2 records carry status 0x10, "
                          "deleted data\n"),
            std::string::npos)
      << text.out;
  EXPECT_EQ(text.out.find("\nproblems\n"), std::string::npos);
}

// A track whose first record is all zero is unformatted only when nothing but zeros follows
// it up to the next track; any other zero sector count is read as before.
TEST(D88InfoRealImagesTest, ShowsATrackOfOnlyZeroBytesAsUnformatted) {
  const Bytes zeroRecord(16, 0);
  Bytes strayByte(16 + 256, 0);
  strayByte[100] = 0x01;
  const struct {
    const char* what;
    Bytes track1;  // the bytes of track 1, stored between tracks 0 and 2
    bool last;     // track 1 is the last track, at the end of the file
    bool unformatted;
  } cases[] = {
      {"one zero record", zeroRecord, false, true},
      {"a zero-filled slot", Bytes(0x1600, 0), false, true},
      {"a zero record at the end of the file", zeroRecord, true, true},
      {"a byte that is not zero in the slot", strayByte, false, false},
      {"fewer zeros than a record header", Bytes(15, 0), true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    DiskData disk = StandardDisk('A', 3);
    if (c.last) {
      RemoveTrack(disk, 2);
    }
    RemoveTrack(disk, 1);
    Bytes image = BuildDisk(disk);
    const std::size_t track1 = 688 + 16 * 272;
    image.insert(image.begin() + static_cast<std::ptrdiff_t>(track1), c.track1.begin(),
                 c.track1.end());
    PutLe32(image, 0x1C, static_cast<std::uint32_t>(image.size()));
    PutLe32(image, 0x20 + 4 * 1, static_cast<std::uint32_t>(track1));
    if (!c.last) {
      PutLe32(image, 0x20 + 4 * 2, static_cast<std::uint32_t>(track1 + c.track1.size()));
    }
    const ProcessResult text = RunInfoOn(image, false);
    EXPECT_EQ(text.out.find("\n  track 1 (C 0 H 1): unformatted\n") != std::string::npos,
              c.unformatted)
        << text.out;
    const ProcessResult json = RunInfoOn(image, true);
    EXPECT_EQ(json.out.find(R"("unformatted":true)") != std::string::npos, c.unformatted);
    if (c.unformatted) {
      EXPECT_NE(json.out.find(R"({"track":1,"c":0,"h":1,"unformatted":true,)"
                              R"("offset":5040,"start":5040,"listing":"unformatted",)"
                              R"("record_notes":[],"grouped_from":1,)"
                              R"j("line_head":"track 1 (C 0 H 1)","same_as":null,)j"
                              R"("listing_complete":true,"listing_stop":null,)"
                              R"("end":5040,"records":[]})"),
                std::string::npos)
          << json.out;
      EXPECT_NE(json.out.find(R"(,"problems":[]})"), std::string::npos) << json.out;
    }
  }
}

// A file that is no D88 image and whose size is that of a raw sector image of a common
// geometry is one; bytes make a text only where they read as one.
TEST(D88InfoRealImagesTest, TellsARawSectorImageByItsSize) {
  Bytes textOfRawSize = Padded("10 PRINT \"HELLO\"\r\n", 327680, ' ');
  Bytes bootSector(1261568, 0xE5);
  std::fill(bootSector.begin(), bootSector.begin() + 1024, 0);
  bootSector[0] = 0xEB;
  const struct {
    const char* what;
    Bytes image;
    const char* container;  // JSON
    const char* geometry;   // JSON
    const char* words;      // the text report's reason
  } cases[] = {
      {"a freshly formatted 2D disk", Bytes(327680, 0xE5), "\"raw\"",
       R"({"cylinders":40,"heads":2,"sectors":16,"sector_size":256})",
       "a raw sector image: 40 cylinders, 2 heads, 16 sectors of 256 bytes"},
      {"a 2HD disk with a boot sector", bootSector, "\"raw\"",
       R"({"cylinders":77,"heads":2,"sectors":8,"sector_size":1024})",
       "a raw sector image: 77 cylinders, 2 heads, 8 sectors of 1024 bytes"},
      {"a 1D disk", Bytes(163840, 0xE5), "\"raw\"",
       R"({"cylinders":40,"heads":1,"sectors":16,"sector_size":256})",
       "a raw sector image: 40 cylinders, 1 head, 16 sectors of 256 bytes"},
      {"1.44 MB", Bytes(1474560, 0xF6), "\"raw\"",
       R"({"cylinders":80,"heads":2,"sectors":18,"sector_size":512})",
       "a raw sector image: 80 cylinders, 2 heads, 18 sectors of 512 bytes"},
      {"a text of a raw image's size", textOfRawSize, "\"text\"", "null", "a text file"},
      {"0xE5 bytes of no raw image's size", Bytes(327681, 0xE5), "null", "null",
       "its first bytes are no disk header"},
      {"zero bytes of a raw image's size", Bytes(327680, 0), "null", "null", "zero bytes"},
      {"a gigabyte's first megabyte of zeros", Bytes(1 << 20, 0), "null", "null", "zero bytes"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const ProcessResult text = RunInfoOn(c.image, false);
    EXPECT_EQ(text.exitStatus, 0);
    EXPECT_EQ(text.out.rfind(
                  std::string("image: image.d88\nformat: not a D88 image (") + c.words + ")\n", 0),
              0u)
        << text.out;
    const ProcessResult json = RunInfoOn(c.image, true);
    EXPECT_EQ(
        json.out.rfind(std::string(R"({"image":"image.d88","image_hex":null,)"
                                   R"("format":"not_d88","container":)") +
                           c.container + ",\"raw_geometry\":" + c.geometry + ",\"disk_count\":0,",
                       0),
        0u)
        << json.out;
    EXPECT_EQ(TasvekFiles(c.image), (std::map<std::string, Bytes>{}));
  }
}

// A sound image is a D88 image whatever its name spells: the magic bytes of other formats
// decide only for a file whose header does not hold as a disk's.
TEST(D88InfoRealImagesTest, CallsASoundImageD88WhateverItsNameSpells) {
  const char* const names[] = {
      "BZh91AY&SY",
      "PK\x03\x04 DISK",
      "%PDF-1.4",
      "GIF89a DISK",
      "\x1F\x8B\x08 DISK",
      "\x1F\x8B\x08",  // the gzip header's flags byte 0, as the name's end leaves it
                       // "Rar!\x1A\x07",    "\xFF\xD8\xFF\xE0",   "\x2A\x51-lh5- DISK",
      "\x89PNG\r\n\x1A\n",
      "\xFD\x37zXZ",
      "7z\xBC\xAF\x27\x1C",
  };
  for (const char* name : names) {
    SCOPED_TRACE(name);
    DiskData disk = CutTracksOnly('A');
    disk.name = name;
    const Bytes image = BuildDisk(disk);
    const ProcessResult text = RunInfoOn(image, false);
    EXPECT_EQ(text.out.rfind("image: image.d88\nformat: D88\ndisks: 1\n", 0), 0u) << text.out;
    EXPECT_NE(text.out.find("\n" + CutTrackLines() + "\ncut by tasvek from disk 0\n"),
              std::string::npos)
        << text.out;
    EXPECT_EQ(text.out.find("\nproblems\n"), std::string::npos) << text.out;
    EXPECT_EQ(TasvekFiles(image), WholeCut());
  }
}

struct CauseCase {
  const char* what;
  Bytes image;
  const char* verdict;  // PROG's, in the text report
  const char* json;     // PROG's cause and cause record
};

TEST(D88InfoRealImagesTest, SaysWhyTasvekPassesAFileOver) {
  const Bytes full = BuildDisk(CutTracksOnly('A'));
  const std::uint32_t size = static_cast<std::uint32_t>(full.size());
  const auto changed = [](const std::function<void(DiskData&)>& change) {
    DiskData disk = CutTracksOnly('A');
    change(disk);
    return BuildDisk(disk);
  };
  const auto entry2 = [&full](std::uint32_t offset) {
    Bytes image = full;
    PutLe32(image, 0x20 + 4 * 2, offset);
    return image;
  };
  // Track 2 is the first track stored: its first record's header is at 688, its data at 704.
  Bytes cutInData = full;
  cutInData.resize(704 + 100);
  const std::string passed =
      "passed over, sector C 1 H 0 R 1 N 1 of track 2 cannot be read, no file: ";
  // The disk's tracks are stored in the order 2..13, 34..36: track 2 is the first.
  const CauseCase cases[] = {
      {"no track 2", changed([](DiskData& d) { RemoveTrack(d, 2); }), "the disk has no track 2",
       R"("cause":"no_track","cause_record":null)"},
      {"an offset past the disk", entry2(size + 1),
       "the offset of track 2 lies beyond the disk size",
       R"("cause":"offset_past_disk","cause_record":null)"},
      {"a track at the end of the file", entry2(size), "no record header of track 2 can be read",
       R"("cause":"track_unreadable","cause_record":null)"},
      {"sector count 0 in the first record",
       changed([](DiskData& d) { d.tracks[0].records[0].sectorCount = 0; }),
       "the scan of track 2 ends at record 0, whose sector count is 0",
       R"("cause":"count_zero_ends_scan","cause_record":0)"},
      {"sector count 0 in the third record", changed([](DiskData& d) {
         d.tracks[0].records[0].r = 3;
         d.tracks[0].records[2].r = 1;
         d.tracks[0].records[1].sectorCount = 0;
       }),
       "the scan of track 2 ends at record 1, whose sector count is 0",
       R"("cause":"count_zero_ends_scan","cause_record":1)"},
      {"no sector 1", changed([](DiskData& d) { d.tracks[0].records[0].r = 17; }),
       "track 2 holds no such sector", R"("cause":"no_such_id","cause_record":null)"},
      {"100 bytes of data", changed([](DiskData& d) { d.tracks[0].records[0].data.resize(100); }),
       "record 0 of track 2 holds less data than a sector",
       R"("cause":"data_short","cause_record":0)"},
      {"the file ends in the data", cutInData, "the file ends in the data of record 0 of track 2",
       R"("cause":"end_of_file","cause_record":0)"},
  };
  for (const CauseCase& c : cases) {
    SCOPED_TRACE(c.what);
    const ProcessResult text = RunInfoOn(c.image, false);
    EXPECT_NE(text.out.find("  PROG: track 2 sector 1, 47104 bytes: " + passed + c.verdict + "\n"),
              std::string::npos)
        << text.out;
    const ProcessResult json = RunInfoOn(c.image, true);
    EXPECT_NE(json.out.find(std::string(R"("result":"passed_over","verdict":")") + passed +
                            c.verdict + "\"," + c.json + ",\"stops_at\":{\"track\":2,"),
              std::string::npos)
        << json.out;
  }
}

TEST(D88InfoRealImagesTest, ShowsAShiftJisDiskNameDecoded) {
  std::string probe;
  if (!DecodeShiftJisName("\x83\x65", probe)) {
    GTEST_SKIP() << "this build has no Shift_JIS converter";
  }
  struct NameCase {
    const char* name;
    const char* line;  // the text report's decoded line, or null for none
    const char* json;  // name_sjis
  };
  const NameCase cases[] = {
      {"\x83\x65\x83\x58\x83\x67 1", "  name (Shift_JIS): \xE3\x83\x86\xE3\x82\xB9\xE3\x83\x88 1\n",
       R"("\u30C6\u30B9\u30C8 1")"},
      {"\xB1\xB2 DISK", "  name (Shift_JIS): \xEF\xBD\xB1\xEF\xBD\xB2 DISK\n",
       R"("\uFF71\uFF72 DISK")"},
      {"ASCII ONLY", nullptr, "null"},
      {"CUT \x83", nullptr, "null"},
      {"\x83\x65\x01", nullptr, "null"},
  };
  for (const NameCase& c : cases) {
    SCOPED_TRACE(c.name);
    DiskData disk;
    disk.name = c.name;
    const Bytes image = BuildDisk(disk);
    const ProcessResult text = RunInfoOn(image, false);
    const std::size_t name = text.out.find("\n  name: ");
    ASSERT_NE(name, std::string::npos);
    const std::size_t after = text.out.find('\n', name + 1) + 1;
    EXPECT_EQ(text.out.compare(after, 18, "  name (Shift_JIS)") == 0, c.line != nullptr);
    if (c.line != nullptr) {
      EXPECT_EQ(text.out.substr(after, std::string(c.line).size()), c.line);
    }
    const ProcessResult json = RunInfoOn(image, true);
    EXPECT_NE(json.out.find(std::string(",\"name_sjis\":") + c.json + ",\"media_type\""),
              std::string::npos)
        << json.out;
  }
}

#if !defined(_WIN32)
TEST(D88InfoRealImagesTest, GivesThePathExactlyInJson) {
  struct PathCase {
    const char* path;
    const char* image;  // JSON
    const char* hex;    // JSON
    const char* text;   // the text report's first line
  };
  const PathCase cases[] = {
      {"\xE3\x83\x86\xE3\x82\xB9\xE3\x83\x88.d88", R"("\u30C6\u30B9\u30C8.d88")", "null",
       "image: \\xE3\\x83\\x86\\xE3\\x82\\xB9\\xE3\\x83\\x88.d88\n"},
      {"a\"b\\c.d88", R"("a\"b\\c.d88")", "null", "image: a\\x22b\\x5Cc.d88\n"},
      {"\xF0\x9F\x92\xBE.d88", R"("\uD83D\uDCBE.d88")", "null",
       "image: \\xF0\\x9F\\x92\\xBE.d88\n"},
      {"a\xFF\xE3\x83.d88", R"("a\uFFFD\uFFFD\uFFFD.d88")", R"("61FFE3832E643838")",
       "image: a\\xFF\\xE3\\x83.d88\n"},
  };
  for (const PathCase& c : cases) {
    SCOPED_TRACE(c.path);
    TempDir dir;
    WriteFile(dir.Path() / c.path, BuildDisk(DiskData{}));
    const ProcessResult json = RunProcess(D88INFO_PATH, {"--json", c.path}, dir.Path());
    EXPECT_EQ(json.out.rfind(std::string("{\"image\":") + c.image + ",\"image_hex\":" + c.hex +
                                 ",\"format\":\"d88\",",
                             0),
              0u)
        << json.out;
    const ProcessResult text = RunProcess(D88INFO_PATH, {c.path}, dir.Path());
    EXPECT_EQ(text.out.rfind(c.text, 0), 0u) << text.out;
  }
}
#endif

// The reader's walk stops after 64 disks; a disk header past them is a problem of its own.
TEST(D88InfoRealImagesTest, TellsWhereTheWalkStoppedAfter64Disks) {
  const auto disks = [](int count) {
    Bytes header(688, 0);
    PutLe32(header, 0x1C, 688);
    return Concat(std::vector<Bytes>(static_cast<std::size_t>(count), header));
  };
  const std::pair<int, const char*> cases[] = {
      {64, ""},
      {65,
       "\nproblems\n  disk 63: disk_limit, the walk over the disks stops after 64 disks at "
       "offset 44032 (0xAC00); a further disk header lies there and is not shown\n"},
      {80,
       "\nproblems\n  disk 63: disk_limit, the walk over the disks stops after 64 disks at "
       "offset 44032 (0xAC00); a further disk header lies there and is not shown\n"},
  };
  for (const auto& [count, problems] : cases) {
    SCOPED_TRACE(count);
    const ProcessResult text = RunInfoOn(disks(count), false);
    EXPECT_EQ(text.out.rfind("image: image.d88\nformat: D88\ndisks: 64\n", 0), 0u);
    const std::size_t at = text.out.find("\nproblems\n");
    EXPECT_EQ(at == std::string::npos ? "" : text.out.substr(at), problems);
  }
}

}  // namespace

}  // namespace tasvek_test
