// Sector-level access to a D88 disk image: finds the disks of an image file or of an image in
// memory, makes one current, and reads its sectors by sector ID (C, H, R, N), singly or as runs
// that carry on across tracks. The reader prints nothing; every failure is a result: false, 0
// or -1, as each member says, and after a read that gave less than asked the reader says why.
#ifndef D88_D88_READER_H_
#define D88_D88_READER_H_

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "d88/d88_layout.h"
#include "d88/d88reader_export.h"

// Why the last ReadSector or ReadSectors gave fewer bytes than it was asked for, as the scan
// of the track found it. For ReadSectors it is the cause of the piece that failed.
enum class D88ReadStop {
  kNone,               // it gave all that was asked: ReadSector found the sector and it held
                       // maxLen bytes (0 asked: found), ReadSectors read `length` bytes
  kNoImage,            // no image is open
  kNoDisk,             // an image is open, but no disk is current (GetMediaType() is -1)
  kNoTrack,            // the track's offset is 0, or a run went on past the last track
  kOffsetPastDisk,     // the track's offset lies past the disk size
  kTrackUnreadable,    // the track's first record header is cut short by the end of the image
  kCountZeroEndsScan,  // a record with sector count 0 ended the scan before its ID was compared
  kNoSuchId,           // the scan reached the record whose index is its sector count, or an ID
                       // outside 0..255 was asked for, without finding the sector
  kDataShort,          // the sector was found, but its data size is below the bytes asked for
  kEndOfFile,          // the sector's data, or a later record header, is cut short by the end
                       // of the image (or a read error there)
  kBadArgument,        // a track outside 0..163, a negative maxLen or length, or for ReadSectors
                       // a size code n outside 0..23
};

namespace d88 {
namespace detail {

// Where a reader's bytes come from: the stream of an image file, or an image in memory that
// the caller keeps alive. Only the reader's own code touches it.
struct ImageSource {
  std::FILE* file = nullptr;             // the image file's stream, when the image is a file
  const unsigned char* bytes = nullptr;  // the image, when it is in memory (null when empty)
  std::size_t size = 0;                  // the bytes of the image in memory
  std::int64_t position = 0;             // where the next read in memory starts
  bool inMemory = false;
};

}  // namespace detail
}  // namespace d88

// A reader is large, about 66 KB (sizeof(D88Reader) is 66,816 bytes on a 64-bit host): the
// image stream's 64 KiB buffer lies inside it, so that a reader allocates nothing. Give it
// static storage or put it on the heap, not on a small stack such as a thread's.
// Threads: one reader belongs to one thread at a time, as its reads all move the one stream's
// position and its queries read fields that SelectDisk rewrites; it takes no lock. Different
// readers may be used from different threads at once, on the same image file or the same bytes
// in memory too, each with its own stream and position: the library holds no state of its own
// outside the readers.
class D88READER_EXPORT D88Reader {
 public:
  D88Reader() = default;
  ~D88Reader();
  D88Reader(const D88Reader&) = delete;
  D88Reader& operator=(const D88Reader&) = delete;

  // With a path: closes any open image, opens the file and counts the complete disk headers
  // found by walking the disk size fields (at most d88::kMaxDisks). False when the file cannot be
  // opened, when it is a FIFO or a socket (refused at once, errno ESPIPE, so that a FIFO
  // without a writer never holds the open), or when it opens but the first seek or the first
  // header read fails with an error rather than at the end of the file (a pipe, a directory);
  // then no image is open and errno tells why. True also when no complete header was found:
  // an empty file, or one shorter than a header. A read that fails further on ends the walk
  // as the end of the file does; the disks before it are counted.
  // The current-disk fields keep their values: select a disk after every successful Open.
  // With a null path: closes the image; disk count 0, media type and write protect -1, empty
  // disk name; always true.
  // The walk reads each disk header alone, 688 bytes, not a whole stream buffer around it.
  bool Open(const char* path);

  // Opens the `size` bytes at `data` as the image, just as Open opens a file that holds those
  // bytes: every query and read then gives what it gives for that file (GetImageSize is
  // `size`), but for IsOpenImage, false for every path. Closes any open image first. The bytes
  // are not copied: the caller keeps them alive and unchanged until the next Open or
  // OpenMemory or the reader's destruction. Null `data` with `size` 0 is an empty image: true,
  // disk count 0. False only for null `data` with a `size` above 0 (errno EINVAL): then, as
  // after a failed Open, no image is open and the disk count is as it was.
  bool OpenMemory(const void* data, std::size_t size);

  // Makes disk `index` (0-based) current. False when no image is open (nothing changes), when
  // `index` is not below the disk count, or when its header can no longer be read in full;
  // in the last two cases no disk is current afterwards.
  bool SelectDisk(int index);

  // Sets the first and last sector number R of every track, for ReadSectors; 1..16 in a new reader.
  // Any values are kept: a run whose track never reaches `last` ends at the first sector
  // number that the track lacks.
  void SetSectorRange(int first, int last);

  // Reads the sector with ID (c, h, r, n) of track `track` of the current disk into `dest`,
  // at most `maxLen` bytes. Returns the number of data bytes the file delivered: 0 when there
  // is no image, disk, track or such sector, or when `maxLen` <= 0; fewer than asked for when
  // the sector holds less data or is cut short by the end of the file. Bytes of `dest` past
  // the result are untouched. GetLastReadStop then says why it gave fewer than `maxLen`.
  int ReadSector(int track, int c, int h, int r, int n, unsigned char* dest, int maxLen);

  // Reads `length` bytes from consecutive sectors into `dest`, beginning with sector ID
  // (c, h, r, n) of track `track`: through the sector range of each track, then to the other
  // head, then to the next cylinder. Each sector gives 128 << n bytes, the last one only what
  // is still needed. Returns `length`, or the bytes of the whole pieces read before the first
  // piece that failed (0 when the first one failed, `length` <= 0 or n is outside 0..23).
  // The failed piece may have left partial bytes in `dest` past the result. GetLastReadStop
  // then says why that piece failed.
  int ReadSectors(int track, int c, int h, int r, int n, unsigned char* dest, int length);

  // Writes the ID bytes C, H, R, N of each record of `track` of the current disk to `dest`,
  // four bytes a record in file order, as many as fit in `len` bytes. Returns the bytes
  // written, a multiple of 4: 0 when there is no image, disk or track, when `len` < 4, or when
  // the track's first record header is cut short by the end of the file. A record with sector
  // count 0 does not end the listing; the end of `dest`, the record whose index reaches its
  // sector count and a record header cut short by the end of the file do. Bytes of `dest` past
  // the result are untouched.
  int ListSectorIds(int track, unsigned char* dest, int len);

  // Like ListSectorIds, with the whole 16-byte record header of each record instead of its
  // four ID bytes: d88::kSectorHeaderSize bytes a record in file order, as many as fit in `len`
  // bytes, ended as ListSectorIds ends. Returns the bytes written, a multiple of 16: 0 when
  // there is no image, disk or track, when `len` < 16, or when the track's first record header
  // is cut short by the end of the file. Bytes of `dest` past the result are untouched.
  int ListRecordHeaders(int track, unsigned char* dest, int len);

  // Why the last ReadSector or ReadSectors gave fewer bytes than asked: kNone after one that
  // gave all, and in a new reader. Only those two set it; every other member leaves it.
  D88ReadStop GetLastReadStop() const { return lastStop; }

  // The index within its track (0 for the first) of the record at which the scan of that read
  // ended: the record with sector count 0 for kCountZeroEndsScan, the sector's record for
  // kDataShort and for kEndOfFile in its data; -1 for every other cause, and for a record
  // beyond the 2^31st of its track.
  int GetLastReadStopRecord() const { return lastStopRecord; }

  // The number of disks the last successful Open found (0..d88::kMaxDisks); 0 at construction and
  // after Open without a path. A failed Open leaves it as it was.
  int GetDiskCount() const { return diskCount; }

  // The size in bytes of the open image file (or of the image in memory), or -1 when no image
  // is open or its end cannot be found; a device that has no end, such as /dev/urandom, may
  // give 0. Moves the file position; every read seeks to its track first, so nothing else
  // changes.
  std::int64_t GetImageSize();

  // Reads up to `len` bytes of the open image file as they lie in it, from file offset
  // `position` on: headers and data alike, for callers that look at more than the sectors.
  // Returns the bytes read: 0 when no image is open, when `position` < 0 or `len` <= 0, or at
  // the end of the file; fewer than `len` where the file ends. Bytes of `dest` past the result
  // are untouched. Moves the file position; every read seeks first, so nothing else changes.
  int ReadImageBytes(std::int64_t position, unsigned char* dest, int len);

  // The file offset at which disk `index` starts, as the last successful Open found it; -1
  // for an index outside 0..GetDiskCount() - 1.
  std::int64_t GetDiskStart(int index) const {
    return index >= 0 && index < diskCount && index < d88::kMaxDisks ? diskStartTable[index] : -1;
  }

  // The current disk's media type byte (0..255), or -1 when no disk is current.
  int GetMediaType() const { return mediaType; }

  // The current disk's write-protect byte (0..255; 0x00 not protected, 0x10 protected), or -1
  // when no disk is current.
  int GetWriteProtect() const { return writeProtect; }

  // The current disk's name: at most 16 characters, zero-terminated, empty when no disk is
  // current. The pointer lives as long as the reader; the text changes with SelectDisk.
  const char* GetDiskName() const { return diskName; }

  // The current disk's disk size field: the distance from its start to the start of the next
  // disk, and the bound for its track offsets. 0 when no disk is current, that is whenever
  // GetMediaType() is -1.
  std::uint32_t GetDiskSize() const { return mediaType < 0 ? 0 : diskSize; }

  // The current disk's track offset table entry for `track`, counted from the disk's start,
  // as the header holds it. 0 for a missing track, for `track` outside 0..d88::kTrackCount - 1
  // and when no disk is current.
  std::uint32_t GetTrackOffset(int track) const {
    return mediaType < 0 || track < 0 || track >= d88::kTrackCount ? 0 : trackOffsetTable[track];
  }

  // True when `path` leads to the very file that is open as the image: the same file, by its
  // own name or through a symbolic or hard link, not merely the same path. False when no
  // image is open, when `path` is null or names another file or nothing, or when the identity
  // of either cannot be found out; always false for an image in memory. A writer checks this
  // before it creates a file, so as never to overwrite the image it reads.
  bool IsOpenImage(const char* path) const;

 private:
  // Counts the disks of the open image; false when a file cannot be read at its very start.
  bool WalkDisks();
  // Why `track` of the current disk cannot be read, or kNone, with the stream then at its
  // first record header.
  D88ReadStop SeekToTrack(int track);
  // ReadSector's scan of the track that SeekToTrack found, setting lastStop and lastStopRecord
  // when it gives fewer than `maxLen` bytes.
  int ScanForSector(int c, int h, int r, int n, unsigned char* dest, int maxLen);
  // Reads one record header; false on a short read.
  bool ReadRecordHeader(unsigned char* header);
  // Passes the data of the record whose header was just read and reads the next header into
  // `bytes` (d88::detail::kSkipByReading + d88::kSectorHeaderSize long); data of a few kilobytes is
  // read together with that header in one read through the buffer. Returns where in `bytes` the
  // header lies, or null when the file ends first.
  const unsigned char* ReadNextRecordHeader(std::uint16_t dataSize, unsigned char* bytes);
  // ListSectorIds and ListRecordHeaders: the first `entrySize` bytes of each record header.
  int ListRecords(int track, unsigned char* dest, int len, int entrySize);
  void CloseImage();

  d88::detail::ImageSource source;
  D88ReadStop lastStop = D88ReadStop::kNone;
  int lastStopRecord = -1;
  int diskCount = 0;
  int firstSector = 1;
  int lastSector = 16;
  // File positions are 64-bit and the 32-bit size and offset fields unsigned, so a field of
  // 2^31 or more never moves a position backwards.
  std::int64_t diskStartTable[d88::kMaxDisks] = {};
  std::uint32_t diskSize = 0;
  std::int64_t diskStart = 0;
  std::uint32_t trackOffsetTable[d88::kTrackCount] = {};
  int mediaType = -1;
  int writeProtect = -1;
  char diskName[d88::kDiskNameSize + 1] = {};
  // The image stream's buffer. A standard track is 16 x (16 + 256) bytes, so the buffer holds
  // a run of a dozen tracks: a run of sectors is read from the file in a few large reads, and
  // the seek back to the start of a track mostly lands inside the buffer.
  char streamBuffer[1 << 16] = {};
};

#endif  // D88_D88_READER_H_
