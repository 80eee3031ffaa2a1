// libarchive loaded when an archive is first looked into, not when d88info starts: with what
// it pulls in (its compressors, libxml2 and ICU) it would take longer to load than d88info
// takes to report on a plain image. Each libarchive function that the archive reader calls is
// defined here under its own name, and calls the library's own once that is loaded. Without
// the library at run time every call fails as libarchive's fail: a null handle, ARCHIVE_FATAL.
#include <archive.h>
#include <archive_entry.h>
#include <dlfcn.h>

namespace {

void* Library() {
  // Loaded once, for the rest of the process; initialised once whatever threads ask.
  static void* const handle = dlopen(TASVEK_LIBARCHIVE_SONAME, RTLD_NOW | RTLD_LOCAL);
  return handle;
}

template <typename Function>
Function Resolve(const char* name) {
  void* const library = Library();
  return library == nullptr ? nullptr : reinterpret_cast<Function>(dlsym(library, name));
}

}  // namespace

// Defines `name` with the parameters `params` to call the library's `name` with `args`, or to
// give `failed` when the library or the function cannot be found. The result type and the
// parameter list are spliced in as they are written.
// NOLINTBEGIN(bugprone-macro-parentheses)
#define TASVEK_ARCHIVE_CALL(result, name, params, args, failed) \
  extern "C" result name params {                               \
    static const auto real = Resolve<decltype(&name)>(#name);   \
    return real != nullptr ? real args : failed;                \
  }
// NOLINTEND(bugprone-macro-parentheses)

TASVEK_ARCHIVE_CALL(struct archive*, archive_read_new, (void), (), nullptr)
TASVEK_ARCHIVE_CALL(int, archive_read_free, (struct archive * a), (a), ARCHIVE_FATAL)
TASVEK_ARCHIVE_CALL(int, archive_read_support_filter_all, (struct archive * a), (a), ARCHIVE_FATAL)
TASVEK_ARCHIVE_CALL(int, archive_read_support_format_7zip, (struct archive * a), (a), ARCHIVE_FATAL)
TASVEK_ARCHIVE_CALL(int, archive_read_support_format_cab, (struct archive * a), (a), ARCHIVE_FATAL)
TASVEK_ARCHIVE_CALL(int, archive_read_support_format_lha, (struct archive * a), (a), ARCHIVE_FATAL)
TASVEK_ARCHIVE_CALL(int, archive_read_support_format_rar, (struct archive * a), (a), ARCHIVE_FATAL)
TASVEK_ARCHIVE_CALL(int, archive_read_support_format_rar5, (struct archive * a), (a), ARCHIVE_FATAL)
TASVEK_ARCHIVE_CALL(int, archive_read_support_format_raw, (struct archive * a), (a), ARCHIVE_FATAL)
TASVEK_ARCHIVE_CALL(int, archive_read_support_format_tar, (struct archive * a), (a), ARCHIVE_FATAL)
TASVEK_ARCHIVE_CALL(int, archive_read_support_format_zip, (struct archive * a), (a), ARCHIVE_FATAL)
// NOLINTNEXTLINE(readability-inconsistent-declaration-parameter-name): the header's are reserved.
TASVEK_ARCHIVE_CALL(int, archive_read_open_filename,
                    (struct archive * a, const char* name, size_t blockSize), (a, name, blockSize),
                    ARCHIVE_FATAL)
TASVEK_ARCHIVE_CALL(int, archive_read_open_memory,
                    (struct archive * a, const void* buffer, size_t size), (a, buffer, size),
                    ARCHIVE_FATAL)
TASVEK_ARCHIVE_CALL(int, archive_read_next_header,
                    (struct archive * a, struct archive_entry** entry), (a, entry), ARCHIVE_FATAL)
TASVEK_ARCHIVE_CALL(la_ssize_t, archive_read_data, (struct archive * a, void* buffer, size_t size),
                    (a, buffer, size), ARCHIVE_FATAL)
TASVEK_ARCHIVE_CALL(int, archive_read_data_skip, (struct archive * a), (a), ARCHIVE_FATAL)
TASVEK_ARCHIVE_CALL(int, archive_filter_code, (struct archive * a, int n), (a, n), 0)
TASVEK_ARCHIVE_CALL(int, archive_filter_count, (struct archive * a), (a), 0)
TASVEK_ARCHIVE_CALL(int, archive_format, (struct archive * a), (a), 0)
TASVEK_ARCHIVE_CALL(const char*, archive_error_string, (struct archive * a), (a), nullptr)
TASVEK_ARCHIVE_CALL(int, archive_errno, (struct archive * a), (a), 0)
TASVEK_ARCHIVE_CALL(__LA_MODE_T, archive_entry_filetype, (struct archive_entry * e), (e), 0)
TASVEK_ARCHIVE_CALL(const char*, archive_entry_pathname, (struct archive_entry * e), (e), nullptr)
TASVEK_ARCHIVE_CALL(const char*, archive_entry_pathname_utf8, (struct archive_entry * e), (e),
                    nullptr)
TASVEK_ARCHIVE_CALL(la_int64_t, archive_entry_size, (struct archive_entry * e), (e), 0)
TASVEK_ARCHIVE_CALL(int, archive_entry_size_is_set, (struct archive_entry * e), (e), 0)
