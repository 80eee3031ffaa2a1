// What d88diff compares of one image: the fields of every disk header, the records of every
// track with where their data lie, and the file that tasvek cuts for each entry of its table.
// Taken from d88info's survey, so that the two commands walk an image the same way.
#ifndef COMPARE_IMAGE_VIEW_H_
#define COMPARE_IMAGE_VIEW_H_

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "d88/d88_layout.h"
#include "d88/d88_reader.h"
#include "d88/sector_run.h"

// Small, as a hostile image's tracks may list a few million records between them.
struct RecordView {
  std::int64_t dataStart = 0;  // file offset of the record's data
  std::uint16_t dataSize = 0;
  unsigned char c = 0;
  unsigned char h = 0;
  unsigned char r = 0;
  unsigned char n = 0;
  unsigned char density = 0;
  unsigned char deleted = 0;
  unsigned char status = 0;
};

struct TrackView {
  int track = 0;
  // In file order; shared with the tracks that start at the same place.
  std::shared_ptr<const std::vector<RecordView>> records;
  // False when the survey's listing stopped before the track's records did, at its limit of
  // records a track or at the image's record budget: the records after are not known.
  bool listedInFull = true;
};

struct DiskView {
  int index = 0;
  bool headerRead = false;
  std::array<unsigned char, d88::kHeaderSize> header{};  // as the file holds it
  std::string name;                                      // up to the first zero
  int mediaType = -1;
  int writeProtect = -1;
  std::uint32_t size = 0;
  std::vector<TrackView> tracks;  // by track index, only the tracks that can be read
};

struct CutView {
  std::string name;
  d88::RunPosition first{};  // the run's first sector
  int offset = 0;            // bytes of the run before the file
  bool written = false;
  std::vector<unsigned char> bytes;  // what tasvek writes, when it writes the file
  std::string verdict;               // what tasvek gets, in d88info's words
};

struct ImageView {
  std::int64_t size = -1;  // -1 when unknown
  std::vector<DiskView> disks;
  // False when the image's size cannot be found (no regular file): tasvek's reads of it have
  // no bound, so they are not made.
  bool cutRead = false;
  std::vector<CutView> cut;
};

// Surveys every disk of the reader's open image and what tasvek cuts from it.
ImageView ViewImage(D88Reader& reader);

#endif  // COMPARE_IMAGE_VIEW_H_
