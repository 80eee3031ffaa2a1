// How the disks of N88-BASIC and Hu-BASIC, both a FAT of bytes, are shaped: their clusters over
// the sectors, and their directory's entries in its sectors. Each layout header gives its own
// (GeometryOf, kDirectoryForm); fs/byte_fat reads by them.
#ifndef FS_BYTE_FAT_SHAPE_H_
#define FS_BYTE_FAT_SHAPE_H_

// Clusters of `sectorsPerCluster` sectors of size code `n`, numbered over the disk's sectors in
// order from track 0 R 1, `sectorsPerTrack` a track.
struct ClusterGeometry {
  int sectorsPerCluster = 0;
  int sectorsPerTrack = 0;
  int n = 1;  // the sectors' size code
};

// Entries of `entryBytes` packed into sectors of `sectorBytes` (size code `n`), the first byte
// of an entry `deleted` or `end` (the directory's end).
struct DirectoryForm {
  int n;
  int sectorBytes;
  int entryBytes;
  unsigned char deleted;
  unsigned char end;
};

#endif  // FS_BYTE_FAT_SHAPE_H_
