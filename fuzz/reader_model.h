// An in-memory stand-in for D88Reader that the fuzz targets check the reader against. It
// works on the image bytes by index arithmetic instead of stream seeks and reads, and decodes
// the fields itself, so that a fault in the reader's positioning or decoding shows up as a
// difference.
#ifndef FUZZ_READER_MODEL_H_
#define FUZZ_READER_MODEL_H_

#include <cstdint>
#include <string>
#include <vector>

class ReaderModel {
 public:
  explicit ReaderModel(const std::vector<unsigned char>& image) : image(image) {}

  // The file is always there and is a regular file, so Open with a path always succeeds and
  // finds the disks again.
  void Open();
  void Close();
  // An Open that fails: no image, everything else as it was.
  void FailOpen() { isOpen = false; }
  bool SelectDisk(int index);
  void SetSectorRange(int first, int last);
  int ReadSector(int track, int c, int h, int r, int n, unsigned char* dest, int maxLen) const;
  int ReadSectors(int track, int c, int h, int r, int n, unsigned char* dest, int length) const;
  int ListSectorIds(int track, unsigned char* dest, int len) const;
  // The image position of the record header whose data ReadSector reads for this ID, or -1
  // when it reads none.
  std::int64_t FindRecord(int track, int c, int h, int r, int n) const;
  int ListRecordHeaders(int track, unsigned char* dest, int len) const;

  bool IsOpen() const { return isOpen; }
  int DiskCount() const { return diskCount; }
  int MediaType() const { return mediaType; }
  int WriteProtect() const { return writeProtect; }
  std::uint32_t TrackOffset(int track) const;
  std::int64_t ImageSize() const { return isOpen ? Size() : -1; }
  const std::string& DiskName() const { return diskName; }

 private:
  // The position of the first record of `track`, or -1 when it cannot be read.
  std::int64_t TrackStart(int track) const;
  // The first `entrySize` bytes of each record header of `track`, as the listings give them.
  int ListRecords(int track, unsigned char* dest, int len, int entrySize) const;
  std::uint32_t Le16(std::int64_t at) const;
  std::uint32_t Le32(std::int64_t at) const;
  std::int64_t Size() const { return static_cast<std::int64_t>(image.size()); }

  const std::vector<unsigned char>& image;
  bool isOpen = false;
  int diskCount = 0;
  int firstSector = 1;
  int lastSector = 16;
  std::vector<std::int64_t> diskStarts;
  std::int64_t diskStart = 0;
  std::uint32_t diskSize = 0;
  // Header position of the current disk's track table; the table itself stays in the image.
  std::int64_t trackTable = -1;
  int mediaType = -1;
  int writeProtect = -1;
  std::string diskName;
};

#endif  // FUZZ_READER_MODEL_H_
