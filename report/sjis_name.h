// Disk names written in Japanese: Shift_JIS bytes, as the writers of these disks stored them.
#ifndef REPORT_SJIS_NAME_H_
#define REPORT_SJIS_NAME_H_

#include <string>

// Decodes a disk name's bytes from Shift_JIS (code page 932) into UTF-8, with the converter of
// the system (on the browser page, ICU's). False, and `utf8` untouched, when the name holds no byte
// from 0x80 up, when the bytes do not decode, when they decode to a control character, or when the
// system has no such converter.
bool DecodeShiftJisName(const std::string& bytes, std::string& utf8);

// The other way, for a name a person gave: UTF-8 into Shift_JIS (code page 932) bytes. False,
// and `bytes` untouched, when a character has none, or the system has no such converter.
bool EncodeShiftJisName(const std::string& utf8, std::string& bytes);

#endif  // REPORT_SJIS_NAME_H_
