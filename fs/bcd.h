// Binary-coded decimal, as the disks' time stamps hold their numbers: two digits a byte, the
// tens in the high nibble.
#ifndef FS_BCD_H_
#define FS_BCD_H_

// The byte's value, or -1 where a nibble is no digit.
inline int FromBcd(unsigned char b) {
  const int high = b >> 4;
  const int low = b & 0x0F;
  return high > 9 || low > 9 ? -1 : high * 10 + low;
}

// `value`, 0 to 99, as a byte.
inline unsigned char ToBcd(int value) {
  return static_cast<unsigned char>((value / 10) << 4 | value % 10);
}

#endif  // FS_BCD_H_
