// d88info's JSON report on images built from bytes: its exact bytes, checked by the JSON
// grammar too, with every field of the headers and the text report's words that the browser
// page shows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/d88info_test_fixture.h"
#include "tests/image_builder.h"
#include "tests/process_runner.h"

namespace tasvek_test {

TEST(D88InfoJsonTest, ShowsEveryFieldOfTheHeadersInTextAndJson) {
  const Bytes image = FieldsImage();
  const ProcessResult result = RunInfo(image);
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(result.out,
            std::string("image: image.d88\n"
                        "format: D88\n"
                        "disks: 1\n"
                        "\n"
                        "disk 0\n"
                        "  start: 0 (0x0)\n"
                        "  size: 3228 (0xC9C)\n"
                        "  name: \"FIELDS\"\n"
                        "  media type: 0x40 (1DD)\n"
                        "  write protect: 0x10 (protected)\n"
                        "  file system: none recognised\n"
                        "  track 0 (C 0 H 0): 4 records, N 0, R 1-4, single density (FM)\n"
                        "  track 1 (C 0 H 1): 8 records, N 1, R 1-8\n"
                        "    record 1 (0/1/2/1): status 0xA0 (ID CRC error)\n"
                        "    record 2 (0/1/3/1): status 0xB0 (data CRC error), deleted data\n"
                        "    record 3 (0/1/4/1): status 0xE0 (no address mark)\n"
                        "    record 4 (0/1/5/1): status 0xF0 (no data mark), data size 0, "
                        "nominal 256\n"
                        "    record 5 (0/1/6/1): status 0x12, mark 0x01, density 0x12\n"
                        "    record 6 (0/1/7/1): single density (FM)\n"
                        "    record 7 (0/1/8/1): data size 300, nominal 256, sector count 9\n"
                        "\n"
                        "cut by tasvek from disk 0\n") +
                kPassedOverLines +
                "\n"
                "problems\n"
                "  disk 0 track 1: count_mismatch, the records claim sector counts 8, 9; the "
                "listing found 8 records\n");

  const ProcessResult json = RunInfoJson(image);
  EXPECT_EQ(json.exitStatus, 0);
  // The digests of the image, which the tests of the digests check, stand before the disks.
  std::string document = json.out;
  const std::size_t digests = document.find(",\"member\":null,");
  const std::size_t disks = document.find(",\"disks\":");
  ASSERT_LT(digests, disks) << document;
  document.erase(digests, disks - digests);
  // Values longer than a line are split into adjacent literals.
  // NOLINTNEXTLINE(bugprone-suspicious-missing-comma)
  EXPECT_EQ(
      document,
      R"j({"image":"image.d88","image_hex":null,"format":"d88","container":null,"raw_geometry":nul)j"
      R"j(l,"disk_count":1,"disks":[{"index":0,"start":0,"same_as_disk":null,"header_read":true,"s)j"
      R"j(ize":3228,"name":"FIELDS","name_hex":"4649454C4453","name_sjis":null,"media_type":64,"me)j"
      R"j(dia":"1DD","write_protect":16,"write_protected":true,"tracks":[{"track":0,"c":0,"h":0,"u)j"
      R"j(nformatted":false,"offset":688,"start":688,"listing":"4 records, N 0, R 1-4, single dens)j"
      R"j(ity (FM)","record_notes":[],"grouped_from":0,"line_head":"track 0 (C 0 H 0)","same_as":n)j"
      R"j(ull,"listing_complete":true,"listing_stop":null,"end":1264,"records":[{"c":0,"h":0,"r":1)j"
      R"j(,"n":0,"sector_count":4,"density":64,"deleted":0,"status":0,"data_size":128},{"c":0,"h":)j"
      R"j(0,"r":2,"n":0,"sector_count":4,"density":64,"deleted":0,"status":0,"data_size":128},{"c")j"
      R"j(:0,"h":0,"r":3,"n":0,"sector_count":4,"density":64,"deleted":0,"status":0,"data_size":12)j"
      R"j(8},{"c":0,"h":0,"r":4,"n":0,"sector_count":4,"density":64,"deleted":0,"status":0,"data_s)j"
      R"j(ize":128}]},{"track":1,"c":0,"h":1,"unformatted":false,"offset":1264,"start":1264,"listi)j"
      R"j(ng":"8 records, N 1, R 1-8","record_notes":["record 1 (0/1/2/1): status 0xA0 (ID CRC err)j"
      R"j(or)","record 2 (0/1/3/1): status 0xB0 (data CRC error), deleted data","record 3 (0/1/4/1)j"
      R"j(): status 0xE0 (no address mark)","record 4 (0/1/5/1): status 0xF0 (no data mark), data )j"
      R"j(size 0, nominal 256","record 5 (0/1/6/1): status 0x12, mark 0x01, density 0x12","record )j"
      R"j(6 (0/1/7/1): single density (FM)","record 7 (0/1/8/1): data size 300, nominal 256, secto)j"
      R"j(r count 9"],"grouped_from":1,"line_head":"track 1 (C 0 H 1)","same_as":null,"listing_com)j"
      R"j(plete":true,"listing_stop":null,"end":3228,"records":[{"c":0,"h":1,"r":1,"n":1,"sector_c)j"
      R"j(ount":8,"density":0,"deleted":0,"status":0,"data_size":256},{"c":0,"h":1,"r":2,"n":1,"se)j"
      R"j(ctor_count":8,"density":0,"deleted":0,"status":160,"data_size":256},{"c":0,"h":1,"r":3,")j"
      R"j(n":1,"sector_count":8,"density":0,"deleted":16,"status":176,"data_size":256},{"c":0,"h":)j"
      R"j(1,"r":4,"n":1,"sector_count":8,"density":0,"deleted":0,"status":224,"data_size":256},{"c)j"
      R"j(":0,"h":1,"r":5,"n":1,"sector_count":8,"density":0,"deleted":0,"status":240,"data_size":)j"
      R"j(0},{"c":0,"h":1,"r":6,"n":1,"sector_count":8,"density":18,"deleted":1,"status":18,"data_)j"
      R"j(size":256},{"c":0,"h":1,"r":7,"n":1,"sector_count":8,"density":64,"deleted":0,"status":0)j"
      R"j(,"data_size":256},{"c":0,"h":1,"r":8,"n":1,"sector_count":9,"density":0,"deleted":0,"sta)j"
      R"j(tus":0,"data_size":300}]}],"file_system":{"kind":null,"reason":"not_recognised","files":null,"free_bytes":null}}],"cut_read":true,"cut_note":null,"cut_needs_unpacking":false)j"
      R"j(,"cut":[{"name":"PROG","trac)j"
      R"j(k":2,"sector":1,"length":47104,"bytes_read":0,"result":"passed_over","verdict":"passed o)j"
      R"j(ver, sector C 1 H 0 R 1 N 1 of track 2 cannot be read, no file: the disk has no track 2")j"
      R"j(,"cause":"no_track","cause_record":null,"stops_at":{"track":2,"c":1,"h":0,"r":1,"n":1},")j"
      R"j(unchecked":0,"unchecked_text":null,"flagged_text":null,"flagged":[],"crc32":null,"sha1":)j"
      R"j(null,"fill_byte":null},{"name":"OP","track":35,"sector":15,"length":1280,"bytes_read":0,"result":"passed_)j"
      R"j(over","verdict":"passed over, sector C 17 H 1 R 15 N 1 of track 35 cannot be read, no fi)j"
      R"j(le: the disk has no track 35","cause":"no_track","cause_record":null,"stops_at":{"track")j"
      R"j(:35,"c":17,"h":1,"r":15,"n":1},"unchecked":0,"unchecked_text":null,"flagged_text":null,")j"
      R"j(flagged":[],"crc32":null,"sha1":null,"fill_byte":null},{"name":"CAST","track":34,"sector":8,"length":1536)j"
      R"j(,"bytes_read":0,"result":"passed_over","verdict":"passed over, sector C 17 H 0 R 8 N 1 o)j"
      R"j(f track 34 cannot be read, no file: the disk has no track 34","cause":"no_track","cause_)j"
      R"j(record":null,"stops_at":{"track":34,"c":17,"h":0,"r":8,"n":1},"unchecked":0,"unchecked_t)j"
      R"j(ext":null,"flagged_text":null,"flagged":[],"crc32":null,"sha1":null,"fill_byte":null}],"notes":[],"proble)j"
      R"j(ms":[{"disk":0,"track":1,"kind":"count_mismatch","detail":"the records claim sector coun)j"
      R"j(ts 8, 9; the listing found 8 records"}]})j"
      "\n");
}

TEST(D88InfoJsonTest, CarriesTheWordsOfTheTextReportForThePage) {
  // Tracks 2 to 13 and 34 to 36 of a standard disk; a flagged sector in the PROG run, and
  // two in the CAST run.
  DiskData disk = CutTracksOnly('A');
  disk.tracks[1].records[4].status = 0xB0;
  disk.tracks[12].records[8].deleted = 0x10;
  disk.tracks[12].records[9].status = 0xA0;
  const Bytes image = BuildDisk(disk);
  const std::string json = RunInfoJson(image).out;
  const std::string disks = JsonDisks(json);
  // Each track's listing as the text line has it, its record notes, and the first track of
  // the text line that shows it: a track with notes stands on its own line.
  EXPECT_EQ(JsonValues(disks, "listing"), std::vector<std::string>(15, "16 records, N 1, R 1-16"));
  EXPECT_EQ(JsonValues(disks, "grouped_from"),
            (std::vector<std::string>{"2", "3", "4", "4", "4", "4", "4", "4", "4", "4", "4", "4",
                                      "34", "35", "35"}));
  std::vector<std::string> notes(15, "");
  notes[1] = R"j("record 4 (1/1/5/1): status 0xB0 (data CRC error)")j";
  notes[12] =
      R"j("record 8 (17/0/9/1): deleted data","record 9 (17/0/10/1): status 0xA0 (ID CRC error)")j";
  EXPECT_EQ(JsonArrays(disks, "record_notes"), notes);
  EXPECT_EQ(JsonValues(json, "flagged_text"),
            (std::vector<std::string>{"1 sector flagged", "null", "2 sectors flagged"}));
  const std::vector<std::string> flagged = JsonArrays(json, "flagged");
  ASSERT_EQ(flagged.size(), 3u);
  EXPECT_EQ(flagged[0],
            R"({"track":3,"c":1,"h":1,"r":5,"n":1,"sector_count":16,"density":0,"deleted":0,)"
            R"("status":176,"data_size":256,"reason":"data CRC error",)"
            R"("text":"track 3 R 5 data CRC error"})");
  EXPECT_EQ(JsonValues(flagged[2], "text"),
            (std::vector<std::string>{"track 34 R 9 deleted data", "track 34 R 10 ID CRC error"}));
  EXPECT_EQ(JsonValues(json, "unchecked_text"), std::vector<std::string>(3, "null"));
  EXPECT_EQ(JsonValues(json, "cut_note"), std::vector<std::string>{"null"});
}

}  // namespace tasvek_test
