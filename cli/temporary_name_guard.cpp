#include "cli/temporary_name_guard.h"

#include <fcntl.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <vector>

#if defined(_WIN32)
#include <io.h>
#else
#include <unistd.h>
#endif

namespace {

// The temporary name, for the handler, which may only use what a signal allows: a fixed buffer
// and flags, never a string that may be moving.
char pendingName[kMaxGuardedName + 1];
volatile std::sig_atomic_t pendingFolder = 0;
volatile std::sig_atomic_t pending = 0;

void RemovePending() {
  if (pending != 0) {
#if defined(_WIN32)
    static_cast<void>(_unlink(pendingName));
#else
    static_cast<void>(unlinkat(pendingFolder, pendingName, 0));
#endif
    pending = 0;
  }
}

#if defined(_WIN32)

// Windows has no hangup; an interrupt (Ctrl+C or Ctrl+Break) and a termination are what it
// raises.
constexpr int kCaughtSignals[] = {SIGINT, SIGTERM,
#if defined(SIGBREAK)
                                  SIGBREAK
#endif
};
void (*previousHandler[sizeof kCaughtSignals / sizeof kCaughtSignals[0]])(int);

extern "C" void RemoveTemporaryNameAndRaise(int signalNumber) {
  RemovePending();
  static_cast<void>(std::signal(signalNumber, SIG_DFL));
  static_cast<void>(std::raise(signalNumber));
}

#else

// Every signal whose default ends the process and that a handler can catch, the real-time
// ones too; SIGKILL cannot be caught, and nothing can be done about it but an unnamed file.
std::vector<int> CaughtSignals() {
  std::vector<int> signals = {SIGHUP,  SIGINT,  SIGQUIT,   SIGILL,  SIGTRAP, SIGABRT, SIGBUS,
                              SIGFPE,  SIGUSR1, SIGSEGV,   SIGUSR2, SIGPIPE, SIGALRM, SIGTERM,
                              SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGSYS};
#if defined(SIGPOLL)
  signals.push_back(SIGPOLL);
#endif
#if defined(SIGPWR)
  signals.push_back(SIGPWR);
#endif
#if defined(SIGSTKFLT)
  signals.push_back(SIGSTKFLT);
#endif
#if defined(SIGRTMIN) && defined(SIGRTMAX)
  for (int s = SIGRTMIN; s <= SIGRTMAX; ++s) {
    signals.push_back(s);
  }
#endif
  return signals;
}

// What each signal with the guard's handler did before. A fixed array, which the handler reads
// as it is: more entries than Linux has signals.
struct Previous {
  int signal;
  struct sigaction action;
};
Previous previousActions[128];
int previousCount = 0;

// The mapped input, and what SIGBUS did before its guard.
const volatile unsigned char* mappedStart = nullptr;
std::size_t mappedSize = 0;
char mappedLine[kMaxGuardedName + 256];
std::size_t mappedLineSize = 0;
struct sigaction mappedPrevious;

bool InMappedInput(const siginfo_t* info) {
  if (mappedStart == nullptr || info == nullptr || info->si_code <= 0) {
    return false;
  }
  const auto at = reinterpret_cast<std::uintptr_t>(info->si_addr);
  const auto start = reinterpret_cast<std::uintptr_t>(mappedStart);
  return at >= start && at - start < mappedSize;
}

extern "C" void OnGuardedSignal(int signalNumber, siginfo_t* info, void* /*context*/) {
  RemovePending();
  if (signalNumber == SIGBUS && InMappedInput(info)) {
    static_cast<void>(write(2, mappedLine, mappedLineSize));
    _exit(1);
  }
  // What the signal did before: the default ends the process once this handler returns, the
  // signal being held until then; a handler of the program's own runs then.
  for (int i = 0; i < previousCount; ++i) {
    if (previousActions[i].signal == signalNumber) {
      static_cast<void>(sigaction(signalNumber, &previousActions[i].action, nullptr));
    }
  }
  if (signalNumber == SIGBUS && mappedStart != nullptr) {
    static_cast<void>(sigaction(SIGBUS, &mappedPrevious, nullptr));
  }
  static_cast<void>(raise(signalNumber));
}

bool IsGuardHandler(const struct sigaction& action) {
  return (action.sa_flags & SA_SIGINFO) != 0 && action.sa_sigaction == OnGuardedSignal;
}

struct sigaction GuardAction() {
  struct sigaction ours = {};
  ours.sa_sigaction = OnGuardedSignal;
  ours.sa_flags = SA_SIGINFO;
  sigfillset(&ours.sa_mask);
  return ours;
}

#endif

}  // namespace

#if !defined(_WIN32)

void GuardTemporaryNames() {
  const HeldSignals held;
  previousCount = 0;
  const struct sigaction ours = GuardAction();
  for (const int s : CaughtSignals()) {
    struct sigaction before = {};
    // The mapped input's guard on SIGBUS is this one already, and stays.
    if (previousCount == static_cast<int>(sizeof previousActions / sizeof previousActions[0]) ||
        sigaction(s, nullptr, &before) != 0 || before.sa_handler == SIG_IGN ||
        IsGuardHandler(before)) {
      continue;
    }
    if (sigaction(s, &ours, nullptr) == 0) {
      previousActions[previousCount++] = Previous{s, before};
    }
  }
}

void EndTemporaryNameGuard() {
  const HeldSignals held;
  for (int i = 0; i < previousCount; ++i) {
    static_cast<void>(sigaction(previousActions[i].signal, &previousActions[i].action, nullptr));
  }
  previousCount = 0;
}

void GuardMappedInput(const void* start, std::size_t size, const std::string& line) {
  const HeldSignals held;
  // A line longer than the buffer (a path near the system's longest) is cut, and still ends.
  mappedLineSize = std::min(line.size(), sizeof mappedLine);
  std::memcpy(mappedLine, line.data(), mappedLineSize);
  if (mappedLineSize > 0) {
    mappedLine[mappedLineSize - 1] = '\n';
  }
  struct sigaction before = {};
  const struct sigaction ours = GuardAction();
  if (sigaction(SIGBUS, nullptr, &before) != 0 || IsGuardHandler(before) ||
      sigaction(SIGBUS, &ours, nullptr) != 0) {
    return;
  }
  mappedPrevious = before;
  mappedSize = size;
  mappedStart = static_cast<const unsigned char*>(start);
}

void EndMappedInputGuard() {
  const HeldSignals held;
  if (mappedStart != nullptr) {
    static_cast<void>(sigaction(SIGBUS, &mappedPrevious, nullptr));
  }
  mappedStart = nullptr;
  mappedSize = 0;
}

#else

void GuardTemporaryNames() {
  for (std::size_t i = 0; i < sizeof kCaughtSignals / sizeof kCaughtSignals[0]; ++i) {
    previousHandler[i] = std::signal(kCaughtSignals[i], RemoveTemporaryNameAndRaise);
    if (previousHandler[i] == SIG_IGN) {
      static_cast<void>(std::signal(kCaughtSignals[i], SIG_IGN));
    }
  }
}

void EndTemporaryNameGuard() {
  for (std::size_t i = 0; i < sizeof kCaughtSignals / sizeof kCaughtSignals[0]; ++i) {
    if (previousHandler[i] != SIG_ERR) {
      static_cast<void>(std::signal(kCaughtSignals[i], previousHandler[i]));
    }
  }
}

void GuardMappedInput(const void* /*start*/, std::size_t /*size*/, const std::string& /*line*/) {}
void EndMappedInputGuard() {}

#endif

namespace {

bool Guard(int folderFd, const std::string& name) {
  if (name.size() > kMaxGuardedName) {
    return false;
  }
  std::memcpy(pendingName, name.c_str(), name.size() + 1);
  pendingFolder = folderFd;
  pending = 1;
  return true;
}

}  // namespace

#if defined(_WIN32)
bool RemoveOnSignal(const std::string& path) { return Guard(0, path); }
#else
bool RemoveOnSignal(const std::string& path) { return Guard(AT_FDCWD, path); }
bool RemoveOnSignalAt(int folderFd, const std::string& name) { return Guard(folderFd, name); }
#endif

void ForgetOnSignal() { pending = 0; }
