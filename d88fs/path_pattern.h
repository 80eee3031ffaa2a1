// Shell wildcards matched against a file's path on the disk: `*` any characters, `?` one,
// `[...]` one of a set (`[!...]` or `[^...]` one not in it, `a-z` a range), `\` the next
// character as itself; none of them matches the `/` between directories. Characters, not
// bytes: a katakana or kanji of the path is one. A matcher of its own, as the C library's
// fnmatch folds no case on some hosts and is missing on others.
#ifndef D88FS_PATH_PATTERN_H_
#define D88FS_PATH_PATTERN_H_

#include <string>

// True when `pattern` matches all of `path` (UTF-8), ASCII letters of either case alike when
// `foldCase`. The cost is bounded by the product of the two lengths.
bool MatchesPattern(const std::string& pattern, const std::string& path, bool foldCase);

#endif  // D88FS_PATH_PATTERN_H_
