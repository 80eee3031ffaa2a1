// What a signal finds while a command writes a file under a temporary name, or reads an input
// mapped from its file: the temporary name is removed before the signal does what it did
// before (ends the process, or runs the program's own handler), so that no signal that can be
// caught leaves one behind; a signal that was ignored stays ignored. A fault of the mapped input
// (its file cut short by another process: SIGBUS on Linux) is said in the caller's one line and
// ends the process with status 1, the temporary name removed first. Both d88put's OUTPUT
// (output_file.h) and d88fs get's files are written under this guard.
//
// Nothing here prints but the caller's line, and only on that fault.
#ifndef CLI_TEMPORARY_NAME_GUARD_H_
#define CLI_TEMPORARY_NAME_GUARD_H_

#include <cstddef>
#include <string>

#if !defined(_WIN32)
#include <signal.h>
#endif

// Installs the guard on every signal whose default ends the process and that is not ignored
// (nohup's SIGHUP stays ignored); EndTemporaryNameGuard puts back what each did before.
void GuardTemporaryNames();
void EndTemporaryNameGuard();

// Holds every signal back while a name is made or removed and the guard told of it, so that no
// signal comes between the two; lets them through when it goes.
struct HeldSignals {
#if !defined(_WIN32)
  sigset_t before;
  HeldSignals() {
    sigset_t all;
    sigfillset(&all);
    static_cast<void>(sigprocmask(SIG_BLOCK, &all, &before));
  }
  ~HeldSignals() { static_cast<void>(sigprocmask(SIG_SETMASK, &before, nullptr)); }
#else
  HeldSignals() {}
#endif
  HeldSignals(const HeldSignals&) = delete;
  HeldSignals& operator=(const HeldSignals&) = delete;
};

// The longest name the guard holds, in bytes: longer than any path the system opens.
constexpr std::size_t kMaxGuardedName = 8191;

// From now on, a signal removes the file `path`, or `name` of the folder open as `folderFd`
// (POSIX). Call it with the signals held, as the name is made; false, and nothing guarded,
// when the name is longer than kMaxGuardedName.
bool RemoveOnSignal(const std::string& path);
#if !defined(_WIN32)
bool RemoveOnSignalAt(int folderFd, const std::string& name);
#endif
// Nothing to remove any more. Once the name is renamed or removed no signal need be held: a
// signal before this finds no file of that name. Before then, hold them.
void ForgetOnSignal();

// While the `size` bytes at `start` are read from a mapped file, a fault in them writes `line`
// (a whole line, newline included) to the error stream and ends the process with status 1,
// after removing any temporary name. A fault anywhere else does what it did before. Nothing is
// done on Windows, where nothing is mapped. EndMappedInputGuard puts SIGBUS back.
void GuardMappedInput(const void* start, std::size_t size, const std::string& line);
void EndMappedInputGuard();

#endif  // CLI_TEMPORARY_NAME_GUARD_H_
