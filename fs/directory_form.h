// How a directory of fixed entries lies in its sectors, for the kinds whose directory is so
// (N88-BASIC, Hu-BASIC): each layout gives its own, and byte_fat walks it.
#ifndef FS_DIRECTORY_FORM_H_
#define FS_DIRECTORY_FORM_H_

// Entries of `entryBytes` packed into sectors of `sectorBytes` (size code `n`), the first byte
// of an entry `deleted` or `end` (the directory's end).
struct DirectoryForm {
  int n;
  int sectorBytes;
  int entryBytes;
  unsigned char deleted;
  unsigned char end;
};

#endif  // FS_DIRECTORY_FORM_H_
