// The words of the disks' file systems on volumes built here as values: names decoded, the
// listing of ls as text and JSON, check's sentence for each fault, and the names get writes.
#include "report/fs_words.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "d88fs/local_names.h"
#include "d88fs/path_pattern.h"
#include "fs/file_system.h"
#include "fuzz/json_check.h"
#include "report/fs_listing.h"
#include "report/fs_names.h"
#include "report/sjis_name.h"

namespace tasvek_test {
namespace {

FsFile File(const std::string& name, long long size, FsFileType type = FsFileType::kFile,
            int parent = -1) {
  FsFile f;
  f.name = name;
  f.size = size;
  f.type = type;
  f.parent = parent;
  return f;
}

// A FAT12 volume of a PC-98 2HD disk: a subdirectory with a file in it, a file with a date
// and time, and a katakana name.
FsVolume FatVolume() {
  FsVolume v;
  v.kind = FsKind::kFat12;
  v.basis = FsBasis::kBootSector;
  v.nameSet = FsNameSet::kShiftJis;
  v.sectorSize = 1024;
  v.sectorsPerTrack = 8;
  v.tracks = 154;
  v.copies = 2;
  v.unitBytes = 1024;
  v.totalUnits = 1221;
  v.freeUnits = 1202;
  v.freeBytes = 1230848;
  v.directoryEntries = 192;
  v.label = "GAMES";
  FsFile game = File("GAME.BAS", 12345);
  game.date = FsDate{1990, 4, 1, 12, 30, 8};
  game.attributes = 0x20;
  game.units = {2, 3, 4};
  v.files.push_back(game);
  FsFile sub = File("SUB", 0, FsFileType::kDirectory);
  sub.attributes = 0x10;
  sub.date = FsDate{1989, 12, 31, -1, 0, 0};
  v.files.push_back(sub);
  v.files.push_back(File("A.TXT", 7, FsFileType::kFile, 1));
  v.files.push_back(File("\xB6\xC5.DAT", 1234567890));
  return v;
}

TEST(FsNamesTest, DecodedAsTheKindStoresThem) {
  struct Row {
    const char* what;
    std::string stored;
    FsNameSet set;
    const char* utf8;
    const char* shown;
    bool faithful;
  };
  const std::vector<Row> rows = {
      {"ASCII", "GAME.BAS", FsNameSet::kJisX0201, "GAME.BAS", "GAME.BAS", true},
      {"katakana as U+FF76 U+FF85", "\xB6\xC5", FsNameSet::kJisX0201, "\xEF\xBD\xB6\xEF\xBE\x85",
       "\xEF\xBD\xB6\xEF\xBE\x85", true},
      {"the first and last katakana", "\xA1\xDF", FsNameSet::kJisX0201, "\xEF\xBD\xA1\xEF\xBE\x9F",
       "\xEF\xBD\xA1\xEF\xBE\x9F", true},
      {"a control byte", "A\x01", FsNameSet::kJisX0201, "A\xEF\xBF\xBD", "A\\x01", false},
      {"a NUL", std::string("A\0B", 3), FsNameSet::kJisX0201,
       "A\xEF\xBF\xBD"
       "B",
       "A\\x00B", false},
      {"a slash within a name", "A/B", FsNameSet::kJisX0201,
       "A\xEF\xBF\xBD"
       "B",
       "A\\x2FB", false},
      {"DEL and a byte of no character", "\x7F\xE0", FsNameSet::kJisX0201,
       "\xEF\xBF\xBD\xEF\xBF\xBD", "\\x7F\\xE0", false},
      {"a backslash reads, shown escaped", "A\\B", FsNameSet::kJisX0201, "A\\B", "A\\x5CB", true},
      {"katakana in a Shift_JIS name", "\xB6\xC5", FsNameSet::kShiftJis, "\xEF\xBD\xB6\xEF\xBE\x85",
       "\xEF\xBD\xB6\xEF\xBE\x85", true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const FsNameText name = DecodeFsName(row.stored, row.set);
    EXPECT_EQ(name.utf8, row.utf8);
    EXPECT_EQ(name.shown, row.shown);
    EXPECT_EQ(name.stored, row.stored);
    EXPECT_EQ(name.faithful, row.faithful);
  }
}

TEST(FsNamesTest, ShiftJisKanjiWhereTheSystemDecodesIt) {
  std::string probe;
  if (!DecodeShiftJisName("\x83\x65", probe)) {
    GTEST_SKIP() << "built without a Shift_JIS converter";
  }
  // "ソフト" : 0x83 0x5C holds a backslash's byte as its second.
  const FsNameText name = DecodeFsName("\x83\x5C\x83\x74\x83\x67", FsNameSet::kShiftJis);
  EXPECT_EQ(name.utf8, "\xE3\x82\xBD\xE3\x83\x95\xE3\x83\x88");
  EXPECT_EQ(name.shown, name.utf8);
  EXPECT_TRUE(name.faithful);
  // Kanji are no JIS X 0201: a kind that stores that set reads them as bytes of no character.
  EXPECT_FALSE(DecodeFsName("\x83\x5C", FsNameSet::kJisX0201).faithful);
}

TEST(FsNamesTest, PathsJoinDirectoriesAndCpmUserAreas) {
  FsVolume v = FatVolume();
  EXPECT_EQ(FsPathOf(v, 2).utf8, "SUB/A.TXT");
  EXPECT_EQ(FsPathOf(v, 2).stored, "SUB/A.TXT");
  FsFile user = File("PIP.COM", 128);
  user.user = 3;
  v.kind = FsKind::kCpm;
  v.files.push_back(user);
  EXPECT_EQ(FsPathOf(v, 4).utf8, "3:PIP.COM");
  // Parents that come back on themselves end the walk rather than loop.
  v.files[0].parent = 1;
  v.files[1].parent = 0;
  EXPECT_EQ(FsPathOf(v, 0).utf8, "SUB/GAME.BAS");
  v.files[2].parent = 99;
  EXPECT_EQ(FsPathOf(v, 2).utf8, "A.TXT");
}

TEST(FsListingTest, TextColumns) {
  const FsVolume v = FatVolume();
  std::string text;
  AppendFsListingText(text, v, {0, 1, 2, 3});
  EXPECT_EQ(text,
            "file        12,345  1990-04-01 12:30  GAME.BAS\n"
            "dir              0  1989-12-31        SUB\n"
            "file             7  -                 SUB/A.TXT\n"
            "file   1,234,567,890  -                 \xEF\xBD\xB6\xEF\xBE\x85.DAT\n");
}

TEST(FsListingTest, JsonDocument) {
  const FsVolume v = FatVolume();
  std::string json;
  AppendFsListingJson(json, "d/\xFF.d88", 1, v, {0, 2});
  EXPECT_EQ(json,
            "{\"image\":\"d/\\uFFFD.d88\",\"image_hex\":\"642FFF2E643838\",\"disk\":1,"
            "\"file_system\":{\"kind\":\"fat12\",\"reason\":\"boot_sector\",\"unit\":\"cluster\","
            "\"sector_size\":1024,\"sectors_per_track\":8,\"tracks\":154,\"fat_copies\":2,"
            "\"cluster_size\":1024,\"total_clusters\":1221,\"free_clusters\":1202,"
            "\"free_bytes\":1230848,\"directory_entries\":192,\"files\":3,\"label\":\"GAMES\","
            "\"label_hex\":null,\"layout\":null},"
            "\"files\":[{\"path\":\"GAME.BAS\",\"path_hex\":null,\"name\":\"GAME.BAS\","
            "\"size\":12345,\"type\":\"file\",\"attributes\":32,\"user\":null,"
            "\"date\":\"1990-04-01T12:30:08\",\"load_address\":null,\"exec_address\":null,"
            "\"clusters\":3,\"chain_broken\":false},"
            "{\"path\":\"SUB/A.TXT\",\"path_hex\":null,\"name\":\"A.TXT\",\"size\":7,"
            "\"type\":\"file\",\"attributes\":0,\"user\":null,\"date\":null,"
            "\"load_address\":null,\"exec_address\":null,\"clusters\":0,"
            "\"chain_broken\":false}]}\n");
  EXPECT_TRUE(IsJsonDocument(json.substr(0, json.size() - 1)));
}

TEST(FsListingTest, PathHexWhereThePathDoesNotReadFaithfully) {
  FsVolume v;
  v.kind = FsKind::kN88;
  v.basis = FsBasis::kForced;
  v.files.push_back(File("A/B", 256));
  v.files.push_back(File(std::string("\0X", 2), 256));
  std::string json;
  AppendFsListingJson(json, "x.d88", 0, v, {0, 1});
  EXPECT_NE(json.find("\"path\":\"A\\uFFFDB\",\"path_hex\":\"412F42\""), std::string::npos);
  EXPECT_NE(json.find("\"path\":\"\\uFFFDX\",\"path_hex\":\"0058\""), std::string::npos);
  EXPECT_TRUE(IsJsonDocument(json.substr(0, json.size() - 1)));
}

TEST(FsListingTest, NoFileSystem) {
  FsVolume v;
  std::string json;
  AppendFsListingJson(json, "x.d88", 0, v, {});
  EXPECT_EQ(json,
            "{\"image\":\"x.d88\",\"image_hex\":null,\"disk\":0,\"file_system\":{\"kind\":null,"
            "\"reason\":\"not_recognised\",\"unit\":null,\"sector_size\":null,"
            "\"sectors_per_track\":null,\"tracks\":null,\"fat_copies\":null,\"cluster_size\":null,"
            "\"total_clusters\":null,\"free_clusters\":null,\"free_bytes\":null,"
            "\"directory_entries\":null,\"files\":null,\"label\":null,\"label_hex\":null,"
            "\"layout\":null},\"files\":[]}\n");
  EXPECT_EQ(FsVolumeText(v), "none recognised");
  v.basis = FsBasis::kAmbiguous;
  EXPECT_EQ(FsVolumeText(v), "none recognised (more than one kind's checks agree)");
}

TEST(FsWordsTest, VolumeLine) {
  FsVolume v = FatVolume();
  EXPECT_EQ(FsVolumeText(v),
            "fat12 (boot sector: 1,024-byte sectors, 8 a track, 2 FAT copies), 3 files, "
            "1,230,848 bytes free");
  v.basis = FsBasis::kMediaByte;
  v.files.resize(1);
  v.freeBytes = 1;
  EXPECT_EQ(FsVolumeText(v),
            "fat12 (media byte: 1,024-byte sectors, 8 a track, 2 FAT copies), 1 file, 1 byte free");
  v.kind = FsKind::kCpm;
  v.basis = FsBasis::kBuiltInLayout;
  v.layoutName = "pc88";
  v.freeBytes = -1;
  EXPECT_EQ(FsVolumeText(v), "cpm (built-in layout pc88), 1 file");
  FsVolume unread;
  unread.kind = FsKind::kFbasic;
  unread.basis = FsBasis::kForced;
  EXPECT_EQ(FsVolumeText(unread), "fbasic (forced), 0 files");
}

TEST(FsWordsTest, EachFaultInWordsAndJson) {
  FsVolume v = FatVolume();
  struct Row {
    FsFault fault;
    const char* text;
    const char* json;
  };
  const auto fault = [](FsFaultKind kind, int file, int other, long long unit, long long expected,
                        long long found, int copy) {
    FsFault f;
    f.kind = kind;
    f.file = file;
    f.otherFile = other;
    f.unit = unit;
    f.expected = expected;
    f.found = found;
    f.copy = copy;
    return f;
  };
  FsFault misfit;
  misfit.misfit = FsMisfit::kFatCopiesDisagree;
  const std::vector<Row> rows = {
      {fault(FsFaultKind::kChainLoop, 0, -1, 12, -1, -1, -1),
       "GAME.BAS: its chain comes back to cluster 12",
       "{\"kind\":\"chain_loop\",\"misfit\":null,\"file\":\"GAME.BAS\",\"other_file\":null,"
       "\"unit\":12,\"expected\":null,\"found\":null,\"copy\":null}"},
      {fault(FsFaultKind::kChainOutOfRange, 2, -1, 4095, -1, -1, -1),
       "SUB/A.TXT: its chain points at cluster 4,095, outside the disk", nullptr},
      {fault(FsFaultKind::kChainEndsEarly, 0, -1, -1, 12345, 2048, -1),
       "GAME.BAS: its chain holds 2,048 bytes of the 12,345 its size says", nullptr},
      {fault(FsFaultKind::kChainOnFreeUnit, 0, -1, 7, -1, -1, -1),
       "GAME.BAS: its chain reaches cluster 7, marked free or reserved", nullptr},
      {fault(FsFaultKind::kCrossLink, 0, 2, 3, -1, -1, -1),
       "GAME.BAS and SUB/A.TXT share cluster 3",
       "{\"kind\":\"cross_link\",\"misfit\":null,\"file\":\"GAME.BAS\",\"other_file\":"
       "\"SUB/A.TXT\",\"unit\":3,\"expected\":null,\"found\":null,\"copy\":null}"},
      {fault(FsFaultKind::kLostUnit, -1, -1, 99, -1, -1, -1),
       "cluster 99 is marked in use, but no file holds it", nullptr},
      {fault(FsFaultKind::kFatCopiesDisagree, -1, -1, -1, -1, 17, 1),
       "FAT copy 1 differs from the first at byte 17", nullptr},
      {fault(FsFaultKind::kFreeCountWrong, -1, -1, -1, 1202, 1000, -1),
       "the free count recorded is 1,000, the one counted 1,202", nullptr},
      {fault(FsFaultKind::kSectorMissing, -1, -1, 14, -1, -1, 37),
       "sector 14 of track 37, which the layout needs, is missing", nullptr},
      {fault(FsFaultKind::kEntryOutOfRange, 3, -1, -1, -1, 200, -1),
       "\xEF\xBD\xB6\xEF\xBE\x85.DAT: its directory entry holds a value outside its field: 200",
       nullptr},
      {misfit, "read as fat12 though the FAT copies disagree",
       "{\"kind\":\"misfit\",\"misfit\":\"fat_copies_disagree\",\"file\":null,"
       "\"other_file\":null,\"unit\":null,\"expected\":null,\"found\":null,\"copy\":null}"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(FsFaultText(v, row.fault), row.text);
    FsVolume one = v;
    one.faults = {row.fault};
    std::string text;
    AppendFsCheckText(text, one);
    EXPECT_EQ(text, "file system: " + FsVolumeText(one) + "\nfault: " + row.text + "\n1 fault\n");
    std::string json;
    AppendFsCheckJson(json, "x.d88", 0, one);
    EXPECT_TRUE(IsJsonDocument(json.substr(0, json.size() - 1)));
    if (row.json != nullptr) {
      EXPECT_NE(json.find(std::string("\"faults\":[") + row.json + "]}\n"), std::string::npos)
          << json;
    }
  }
  v.kind = FsKind::kCpm;
  EXPECT_EQ(FsFaultText(v, rows[0].fault), "GAME.BAS: its chain comes back to block 12");
  std::string clean;
  AppendFsCheckText(clean, FatVolume());
  EXPECT_EQ(clean, "file system: " + FsVolumeText(FatVolume()) + "\nno faults\n");
}

TEST(FsWordsTest, GroupedNumbers) {
  const std::vector<std::pair<long long, const char*>> rows = {
      {0, "0"},
      {999, "999"},
      {1000, "1,000"},
      {123456, "123,456"},
      {-1234567, "-1,234,567"},
      {9223372036854775807LL, "9,223,372,036,854,775,807"}};
  for (const auto& row : rows) {
    std::string text;
    AppendGroupedNumber(text, row.first);
    EXPECT_EQ(text, row.second);
  }
}

TEST(LocalNamesTest, NoStoredNameLeavesTheFolder) {
  const std::vector<std::pair<std::string, const char*>> rows = {
    {"GAME.BAS", "GAME.BAS"},
#if defined(_WIN32)
    // Windows takes a narrow name in its ANSI code page: what lies outside ASCII is %XX.
    {"\xB6\xC5", "%B6%C5"},
#else
    {"\xB6\xC5", "\xEF\xBD\xB6\xEF\xBE\x85"},
#endif
    {"..", "%2E%2E"},
    {".", "%2E"},
    {"", "%"},
    {"../X", "..%2FX"},
    {"A/B", "A%2FB"},
    {std::string("A\0B", 3), "A%00B"},
    {"A\x1B[2J", "A%1B[2J"},
    {"A\\B", "A%5CB"},
    {"C:X", "C%3AX"},
    {"100%", "100%25"},
    {"\xB6\x01", "%B6%01"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.second);
    EXPECT_EQ(LocalName(row.first, FsNameSet::kJisX0201), row.second);
  }
  FsVolume v = FatVolume();
  v.files[2].user = 2;
  EXPECT_EQ(LocalPath(v, 2), (std::vector<std::string>{"2", "SUB", "A.TXT"}));
}

TEST(PathPatternTest, ShellWildcards) {
  struct Row {
    const char* pattern;
    const char* path;
    bool fold;
    bool matches;
  };
  const std::vector<Row> rows = {
      {"*", "GAME.BAS", false, true},
      {"*.BAS", "GAME.BAS", false, true},
      {"*.bas", "GAME.BAS", true, true},
      {"*.bas", "GAME.BAS", false, false},
      {"G?ME.*", "GAME.BAS", false, true},
      {"?", "\xEF\xBD\xB6", false, true},  // one katakana is one character
      {"??", "\xEF\xBD\xB6", false, false},
      {"[A-C]*", "BOOT", false, true},
      {"[a-c]*", "BOOT", true, true},
      {"[!A-C]*", "BOOT", false, false},
      {"[^A-C]*", "DATA", false, true},
      {"[]]", "]", false, true},
      {"[", "[", false, true},
      {"\\*", "*", false, true},
      {"\\*", "A", false, false},
      {"*", "SUB/A.TXT", false, false},  // no wildcard matches the '/'
      {"SUB/*", "SUB/A.TXT", false, true},
      {"*/*.TXT", "SUB/A.TXT", false, true},
      {"S?B?A.TXT", "SUB/A.TXT", false, false},
      {"*A*B*C*D", "AxBxCxDx", false, false},
      {"", "", false, true},
      {"*", "", false, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.pattern) + " " + row.path);
    EXPECT_EQ(MatchesPattern(row.pattern, row.path, row.fold), row.matches);
  }
}

}  // namespace
}  // namespace tasvek_test
