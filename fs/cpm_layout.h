// A CP/M disk's layout, as cpmtools' diskdefs give one (built in, or read from --cpm-def).
#ifndef FS_CPM_LAYOUT_H_
#define FS_CPM_LAYOUT_H_

#include <string>
#include <vector>

struct CpmLayout {
  std::string name;
};

#endif  // FS_CPM_LAYOUT_H_
