// What d88put reads: the image, whole, through the reader that has it open, and PROG, OP and
// CAST from the folder they are taken from, or from memory, where the page holds them.
#ifndef PUT_INPUT_FILES_H_
#define PUT_INPUT_FILES_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "cli/source.h"
#include "cut/cut_table.h"
#include "d88/d88_reader.h"
#include "putback/put_back.h"
#include "survey/image_in_memory.h"

// Why the image could not be read whole.
enum class ImageRead { kRead, kSizeUnknown, kTooLarge, kShort };

// Reads every byte of the reader's open image into `bytes`.
ImageRead ReadWholeImage(D88Reader& reader, std::vector<unsigned char>& bytes);

// PROG, OP and CAST as found in a folder, in the order of kCutTable, with their bytes.
// Its inputs point into its own bytes, so it is never copied: a copy's inputs would point into
// the original's.
struct FolderFiles {
  FolderFiles() = default;
  FolderFiles(const FolderFiles&) = delete;
  FolderFiles& operator=(const FolderFiles&) = delete;

  PutInput inputs[kCutEntryCount];
  std::vector<unsigned char> bytes[kCutEntryCount];
  std::string paths[kCutEntryCount];  // the path of each file found ("DIR/PROG")
  std::string trouble;                // when a file is there but cannot be read: why, in words
};

// Looks for each file of the cut table in `dir`, into a fresh `files`, whose inputs point into
// its own bytes. A file whose size is not its run's length
// is not read: its size is enough to refuse it. `trouble` is set, and the rest not looked
// at, for a file that is there but is no regular file or cannot be read. A file is opened
// without waiting and looked at again once open, so that a FIFO swapped in for it since it was
// looked at is refused at once.
void ReadFolderFiles(const std::string& dir, FolderFiles& files);

// The files in memory as ReadFolderFiles takes them from a folder "." that holds `given` under
// their names, into a fresh `files`, whose inputs point into the bytes given: those must live
// as long as `files` is used. A name that is none of the cut table's is not looked at; of a
// name given twice, the last counts. Null data with a size above 0 cannot be read: `trouble`.
void TakeGivenFiles(const std::vector<Source>& given, FolderFiles& files);

// The file found that `path` leads to, by its own name or through a link: its index in the cut
// table, or -1 when `path` leads to none of them (or to nothing). The names given to
// TakeGivenFiles are in a folder "." of their own: only the same name leads to one.
int FileNamedBy(const FolderFiles& files, const std::string& path);

#endif  // PUT_INPUT_FILES_H_
