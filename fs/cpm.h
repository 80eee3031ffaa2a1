// CP/M's attribute bits as FsFile::attributes holds them: the high bits of the name's bytes.
#ifndef FS_CPM_H_
#define FS_CPM_H_

// The high bits of the type's three bytes.
constexpr int kCpmReadOnly = 0x01;  // t1'
constexpr int kCpmSystem = 0x02;    // t2'
constexpr int kCpmArchive = 0x04;   // t3'
// The high bit of name byte i (f1' .. f8') is bit kCpmNameAttributeShift + i.
constexpr int kCpmNameAttributeShift = 3;

#endif  // FS_CPM_H_
