#include "dumps/archive_members.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>

#include "dumps/gzip_check.h"

#if defined(TASVEK_HAVE_LIBARCHIVE)
#include <archive.h>
#include <archive_entry.h>
#include <locale.h>
#endif

#if defined(TASVEK_HAVE_LIBARCHIVE)
namespace {

// A tar header block, and the block of zeros that ends a tar archive.
constexpr std::size_t kTarBlock = 512;
constexpr std::size_t kPiece = std::size_t{1} << 16;

struct ArchiveHandle {
  archive* a = archive_read_new();
  ~ArchiveHandle() {
    if (a != nullptr) {
      archive_read_free(a);
    }
  }
  ArchiveHandle() = default;
  ArchiveHandle(const ArchiveHandle&) = delete;
  ArchiveHandle& operator=(const ArchiveHandle&) = delete;
};

// For the walk's time, this thread takes its characters as UTF-8: in the C locale libarchive
// gives no name at all for a member whose name is flagged UTF-8 and is not ASCII. Nothing
// else of the process changes.
struct Utf8Names {
  Utf8Names() {
#if defined(LC_CTYPE_MASK)
    for (const char* name : {"C.UTF-8", "UTF-8", "en_US.UTF-8"}) {
      utf8 = newlocale(LC_CTYPE_MASK, name, static_cast<locale_t>(nullptr));
      if (utf8 != static_cast<locale_t>(nullptr)) {
        before = uselocale(utf8);
        break;
      }
    }
#endif
  }
  ~Utf8Names() {
#if defined(LC_CTYPE_MASK)
    if (utf8 != static_cast<locale_t>(nullptr)) {
      static_cast<void>(uselocale(before));
      freelocale(utf8);
    }
#endif
  }
  Utf8Names(const Utf8Names&) = delete;
  Utf8Names& operator=(const Utf8Names&) = delete;

#if defined(LC_CTYPE_MASK)
  locale_t utf8 = static_cast<locale_t>(nullptr);
  locale_t before = static_cast<locale_t>(nullptr);
#endif
};

// Opens the archive with every filter and, when `formats`, every archive format; always with the
// raw format, which takes the one file of a compressed file that holds no archive.
bool OpenArchive(ArchiveHandle& h, const std::string& path, const unsigned char* data,
                 std::size_t size, bool formats, bool tar) {
  if (h.a == nullptr) {
    return false;
  }
  archive_read_support_filter_all(h.a);
  if (formats) {
    archive_read_support_format_zip(h.a);
    archive_read_support_format_7zip(h.a);
    if (tar) {
      archive_read_support_format_tar(h.a);
    }
    archive_read_support_format_lha(h.a);
    archive_read_support_format_rar(h.a);
    archive_read_support_format_rar5(h.a);
    archive_read_support_format_cab(h.a);
  }
  archive_read_support_format_raw(h.a);
  return (data != nullptr ? archive_read_open_memory(h.a, data, size)
                          : archive_read_open_filename(h.a, path.c_str(), kPiece)) == ARCHIVE_OK;
}

// libarchive's words on the fault it met last, if any.
LibraryText ArchiveError(archive* a) { return QuoteLibrary(archive_error_string(a)); }

// Whether the file's bytes, unpacked when it is compressed, begin with a whole block of
// zeros, which libarchive would take for an empty tar archive; and whether it is compressed.
void ProbeStart(const std::string& path, const unsigned char* data, std::size_t size,
                bool& zeroBlock, int& filter) {
  ArchiveHandle h;
  zeroBlock = false;
  filter = ARCHIVE_FILTER_NONE;
  archive_entry* entry = nullptr;
  if (!OpenArchive(h, path, data, size, false, false) ||
      archive_read_next_header(h.a, &entry) != ARCHIVE_OK) {
    return;
  }
  filter = archive_filter_code(h.a, 0);
  unsigned char start[kTarBlock];
  std::size_t got = 0;
  while (got < sizeof start) {
    const la_ssize_t piece = archive_read_data(h.a, start + got, sizeof start - got);
    if (piece <= 0) {
      break;
    }
    got += static_cast<std::size_t>(piece);
  }
  zeroBlock = got == sizeof start &&
              std::all_of(start, start + sizeof start, [](unsigned char b) { return b == 0; });
}

// The name of the one file of a compressed file: the file's own name less its last extension.
std::string RawMemberName(const std::string& path) {
  const std::string name = std::filesystem::path(path).filename().string();
  const std::size_t dot = name.find_last_of('.');
  return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

// The member's name as UTF-8 where the archive says what its names are (a ZIP's UTF-8 flag, a
// pax header), else its bytes as stored: in the C locale libarchive gives no name in the
// locale's character set for a name that is not ASCII.
std::string MemberName(archive* a, archive_entry* entry, const std::string& path) {
  if (archive_format(a) == ARCHIVE_FORMAT_RAW) {
    return RawMemberName(path);
  }
  const char* utf8 = archive_entry_pathname_utf8(entry);
  if (utf8 != nullptr && *utf8 != '\0') {
    return utf8;
  }
  const char* stored = archive_entry_pathname(entry);
  return stored != nullptr && *stored != '\0' ? stored : RawMemberName(path);
}

// Unpacks the member the archive stands at into `bytes`: up to one byte past its declared
// size, which is at most `room`, or up to one byte past `room` when its size is unknown. Sets
// the member's fate; false when the archive cannot be read on.
bool Unpack(archive* a, archive_entry* entry, std::int64_t room, std::vector<unsigned char>& bytes,
            ArchiveMember& member, ArchiveDamage& fatal) {
  const std::int64_t size = archive_entry_size(entry);
  const bool declared = archive_entry_size_is_set(entry) != 0 && size >= 0;
  const std::int64_t limit = (declared ? size : room) + 1;
  bytes.clear();
  std::vector<unsigned char> piece(kPiece);
  while (static_cast<std::int64_t>(bytes.size()) < limit) {
    const std::int64_t want = std::min<std::int64_t>(
        static_cast<std::int64_t>(piece.size()), limit - static_cast<std::int64_t>(bytes.size()));
    const la_ssize_t got = archive_read_data(a, piece.data(), static_cast<std::size_t>(want));
    if (got == 0) {
      break;
    }
    if (got < 0) {
      // A bad CRC, sizes that disagree, an encrypted member: only this member is lost, but for
      // a fatal fault, after which the archive cannot be read on.
      member.fate = MemberFate::kDamaged;
      member.damage.fault = MemberFault::kDataUnreadable;
      member.damage.libarchive = ArchiveError(a);
      if (got == ARCHIVE_FATAL) {
        fatal.fault = ArchiveFault::kMemberDataFatal;
        fatal.libarchive = member.damage.libarchive;
        return false;
      }
      return true;
    }
    bytes.insert(bytes.end(), piece.begin(), piece.begin() + got);
  }
  const auto unpacked = static_cast<std::int64_t>(bytes.size());
  if (declared && unpacked != size) {
    member.fate = MemberFate::kDamaged;
    member.damage.fault =
        unpacked > size ? MemberFault::kLongerThanDeclared : MemberFault::kShorterThanDeclared;
    member.damage.declaredSize = size;
    member.damage.unpackedSize = unpacked;
    return true;
  }
  member.fate = unpacked > room ? MemberFate::kOverLimit : MemberFate::kUnpacked;
  return true;
}

// Reads on to the member's end, keeping nothing, at most `room` bytes, and adds what it read
// to `unpacked`. libarchive passes over the rest of a member of a 7z or of a compressed
// archive by unpacking it, at a cost no budget would bound. False when the member goes on past
// `room` or cannot be read.
bool PassOver(archive* a, std::int64_t room, std::int64_t& unpacked) {
  std::vector<unsigned char> piece(kPiece);
  for (std::int64_t passed = 0; passed <= room;) {
    const auto want = static_cast<std::size_t>(
        std::min<std::int64_t>(static_cast<std::int64_t>(piece.size()), room + 1 - passed));
    const la_ssize_t got = archive_read_data(a, piece.data(), want);
    if (got <= 0) {
      return got == 0;
    }
    passed += got;
    unpacked += got;
  }
  return false;
}

// Whether libarchive passes over the rest of the member by seeking past its packed bytes: in
// a ZIP, a tar or an LHA archive that is not compressed as a whole, for a member whose size is
// declared. A 7z, RAR or CAB member, and any member of a compressed stream, is passed over
// only by unpacking it.
bool SkipsWithoutUnpacking(archive* a, archive_entry* entry, bool compressed) {
  const int format = archive_format(a) & ARCHIVE_FORMAT_BASE_MASK;
  return !compressed && archive_entry_size_is_set(entry) != 0 &&
         (format == ARCHIVE_FORMAT_ZIP || format == ARCHIVE_FORMAT_TAR ||
          format == ARCHIVE_FORMAT_LHA);
}

// What a walk over the members carries from one to the next.
struct WalkState {
  archive* a;
  const std::string& path;
  bool gzipSound;
  const GzipDamage& gzipDamage;
  bool compressed;
  std::vector<unsigned char> bytes;  // the member being visited
  std::int64_t unpackedTotal;
};

// Passes over the rest of the entry the archive stands at, which libarchive can pass over only
// by unpacking it, within what the archive's budget has left; false when that costs more, and
// the walk stops there. One that declares more than is left stops it before a byte of it is
// unpacked.
bool PassOverWithinBudget(WalkState& state, archive_entry* entry) {
  const std::int64_t left = kMaxArchiveBytes - state.unpackedTotal;
  const bool declared = archive_entry_size_is_set(entry) != 0;
  if (declared && archive_entry_size(entry) > left) {
    return false;
  }
  // A folder or a link of no data, the most of them, has nothing to pass over.
  return (declared && archive_entry_size(entry) == 0) ||
         PassOver(state.a, left, state.unpackedTotal);
}

// Visits the member whose header alone libarchive cannot take, as damaged: the archive reads
// on past it. False when the visit ends the walk.
bool VisitUnreadable(const WalkState& state, archive_entry* entry, const MemberVisit& visit) {
  ArchiveMember member;
  member.name = MemberName(state.a, entry, state.path);
  member.fate = MemberFate::kDamaged;
  member.damage.fault = MemberFault::kHeaderUnreadable;
  member.damage.libarchive = ArchiveError(state.a);
  return visit(member);
}

// Unpacks the regular member `entry` within the budgets and visits it; false when the walk
// ends there (`walk` says why, or the visit asked it).
bool WalkMember(WalkState& state, archive_entry* entry, const MemberVisit& visit,
                ArchiveWalk& walk) {
  if (!state.gzipSound && archive_format(state.a) != ARCHIVE_FORMAT_RAW) {
    // A damaged gzip stream holding an archive: which member it spoils cannot be told.
    walk.read = false;
    walk.damage.fault = ArchiveFault::kGzipDamaged;
    walk.damage.gzip = state.gzipDamage;
    return false;
  }
  ArchiveMember member;
  member.name = MemberName(state.a, entry, state.path);
  const std::int64_t room = std::min(kMaxMemberSize, kMaxArchiveBytes - state.unpackedTotal);
  state.bytes.clear();
  if (!state.gzipSound) {
    member.fate = MemberFate::kDamaged;
    member.damage.fault = MemberFault::kGzipDamaged;
    member.damage.gzip = state.gzipDamage;
  } else if (room <= 0 ||
             (archive_entry_size_is_set(entry) != 0 && archive_entry_size(entry) > room)) {
    member.fate = MemberFate::kOverLimit;
  } else if (!Unpack(state.a, entry, room, state.bytes, member, walk.damage)) {
    walk.read = false;
    return false;
  }
  state.unpackedTotal += static_cast<std::int64_t>(state.bytes.size());
  if (member.fate == MemberFate::kOverLimit) {
    if (!SkipsWithoutUnpacking(state.a, entry, state.compressed)) {
      walk.stopped = !PassOverWithinBudget(state, entry);
    } else {
      // Past the whole archive's budget only a ZIP's directory names the later members
      // without unpacking the earlier ones.
      walk.stopped = room <= 0 && archive_format(state.a) != ARCHIVE_FORMAT_ZIP;
    }
  }
  member.bytes = member.fate == MemberFate::kUnpacked ? &state.bytes : nullptr;
  return visit(member) && !walk.stopped;
}

// Takes the `looked`th entry of the walk, which libarchive's header read gave with `status`;
// false when the walk ends there (`walk` says why, or the visit asked it).
bool WalkEntry(WalkState& state, int status, archive_entry* entry, int looked,
               const MemberVisit& visit, ArchiveWalk& walk) {
  const bool unreadable = status == ARCHIVE_FAILED && entry != nullptr;
  if (status != ARCHIVE_OK && status != ARCHIVE_WARN && !unreadable) {
    walk.read = false;
    walk.damage.fault = ArchiveFault::kDamaged;
    walk.damage.libarchive = ArchiveError(state.a);
    return false;
  }
  // Every entry counts, folders and links too: a budget of regular members alone would let an
  // archive of folders between them be walked without end.
  if (looked >= kMaxArchiveMembers) {
    walk.stopped = true;
    return false;
  }
  if (unreadable) {
    return VisitUnreadable(state, entry, visit);
  }
  if (archive_entry_filetype(entry) != AE_IFREG && archive_format(state.a) != ARCHIVE_FORMAT_RAW) {
    // A folder or a link is no member, but one may hold data (a 7z entry may), passed over
    // within the budget as a member's are.
    walk.stopped = !SkipsWithoutUnpacking(state.a, entry, state.compressed) &&
                   !PassOverWithinBudget(state, entry);
    return !walk.stopped;
  }
  return WalkMember(state, entry, visit, walk);
}

}  // namespace
#endif

bool HaveArchiveReader() {
#if defined(TASVEK_HAVE_LIBARCHIVE)
  return true;
#else
  return false;
#endif
}

ArchiveProbe ProbeArchive(const std::string& path, const unsigned char* data, std::size_t size) {
  ArchiveProbe probe;
#if defined(TASVEK_HAVE_LIBARCHIVE)
  // Only a regular file is looked into: a pipe without a writer would block the opening, and a
  // device such as /dev/urandom has no end.
  std::error_code failed;
  if (data == nullptr && !std::filesystem::is_regular_file(path, failed)) {
    return probe;
  }
  bool zeroBlock = false;
  int filter = ARCHIVE_FILTER_NONE;
  ProbeStart(path, data, size, zeroBlock, filter);
  probe.tarAllowed = !zeroBlock;
  probe.gzip = filter == ARCHIVE_FILTER_GZIP;
  ArchiveHandle h;
  if (!OpenArchive(h, path, data, size, true, probe.tarAllowed)) {
    // A compressed file that libarchive cannot open is a damaged one.
    probe.archive = filter != ARCHIVE_FILTER_NONE;
    return probe;
  }
  archive_entry* entry = nullptr;
  const int status = archive_read_next_header(h.a, &entry);
  // An archive whose first header holds (its checksum, its directory), also one with no
  // member, or a compressed file; a file that only the raw format takes, uncompressed, or
  // whose header libarchive cannot read, is just a file.
  const bool headerHolds = status == ARCHIVE_OK || status == ARCHIVE_WARN || status == ARCHIVE_EOF;
  probe.archive = archive_filter_code(h.a, 0) != ARCHIVE_FILTER_NONE ||
                  (headerHolds && archive_format(h.a) != ARCHIVE_FORMAT_RAW);
#else
  static_cast<void>(path);
  static_cast<void>(data);
  static_cast<void>(size);
#endif
  return probe;
}

ArchiveWalk ForEachMember(const std::string& path, const unsigned char* data, std::size_t size,
                          const ArchiveProbe& probe, const MemberVisit& visit) {
  ArchiveWalk walk;
#if defined(TASVEK_HAVE_LIBARCHIVE)
  // Held for the whole walk, the names taken while it lives.
  // cppcheck-suppress unusedVariable
  const Utf8Names utf8Names;
  ArchiveHandle h;
  if (!OpenArchive(h, path, data, size, true, probe.tarAllowed)) {
    walk.read = false;
    if (h.a != nullptr) {
      walk.damage.fault = ArchiveFault::kNotOpened;
      walk.damage.libarchive = ArchiveError(h.a);
    } else {
      walk.damage.fault = ArchiveFault::kSystemError;
      walk.damage.errorNumber = ENOMEM;
    }
    return walk;
  }
  // libarchive passes over the gzip trailers; a damaged one is found before any report.
  GzipDamage gzipDamage;
  const bool gzipSound =
      !probe.gzip || (data != nullptr ? CheckGzipBytes(data, size, kMaxArchiveBytes, gzipDamage)
                                      : CheckGzipFile(path, kMaxArchiveBytes, gzipDamage));
  WalkState state{
      h.a, path, gzipSound, gzipDamage, archive_filter_code(h.a, 0) != ARCHIVE_FILTER_NONE, {}, 0};
  for (int looked = 0;; ++looked) {
    archive_entry* entry = nullptr;
    const int status = archive_read_next_header(h.a, &entry);
    if (status == ARCHIVE_EOF || !WalkEntry(state, status, entry, looked, visit, walk)) {
      break;
    }
  }
#else
  static_cast<void>(path);
  static_cast<void>(data);
  static_cast<void>(size);
  static_cast<void>(probe);
  static_cast<void>(visit);
  walk.read = false;
  walk.damage.fault = ArchiveFault::kNoReader;
#endif
  return walk;
}
