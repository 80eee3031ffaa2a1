/*
 * Runs a child program to its end and gathers its exit status and both output streams. RunProcess
 * builds the word list, launcher words first, and passes it to Spawn, which exists once for
 * Windows and once for POSIX. Spawn connects the child's output to two files and waits, so the
 * files are complete when Slurp reads them; RunProcess then removes them.
 */
#include "tests/process_runner.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

namespace tasvek_test {

namespace {

// Binary mode keeps line endings as the child wrote them. A file that cannot be opened gives an
// empty string, the same as no output.
std::string Slurp(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Splits at whitespace without regard to quotes, so a launcher word cannot contain a space. An
// unset variable gives no words, and the program then runs directly.
std::vector<std::string> LauncherWords() {
  std::vector<std::string> words;
  const char* launcher = std::getenv("TASVEK_TEST_LAUNCHER");
  std::istringstream in(launcher == nullptr ? "" : launcher);
  for (std::string word; in >> word;) {
    words.push_back(word);
  }
  return words;
}

#if defined(_WIN32)

// One word of a command line, quoted so that the child's C runtime splits the line back into
// the same words: backslashes are literal except in front of a quote.
std::wstring QuoteWord(const std::wstring& word) {
  // An empty word must still be quoted, or it would vanish from the line and shift the arguments
  // after it.
  if (!word.empty() && word.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
    return word;
  }
  std::wstring quoted = L"\"";
  std::size_t backslashes = 0;
  for (const wchar_t c : word) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    // Before a quote, the pending backslashes are doubled and one more escapes the quote: one
    // backslash and a quote become three backslashes and a quote. Before any other character they
    // stay as they are.
    quoted.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
    backslashes = 0;
    quoted += c;
  }
  // The closing quote follows directly, so trailing backslashes are doubled; otherwise the last
  // one would escape it.
  quoted.append(2 * backslashes, L'\\');
  quoted += L'"';
  return quoted;
}

HANDLE OpenInherited(const wchar_t* path, DWORD access, DWORD disposition) {
  SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
  return CreateFileW(path, access, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, disposition,
                     FILE_ATTRIBUTE_NORMAL, nullptr);
}

int Spawn(const std::vector<std::string>& words, const std::filesystem::path& workDir,
          const std::filesystem::path& outPath, const std::filesystem::path& errPath) {
  // The program itself is named with the native separators; its arguments go unchanged.
  std::wstring commandLine = QuoteWord(std::filesystem::path(words[0]).make_preferred().wstring());
  for (std::size_t i = 1; i < words.size(); ++i) {
    commandLine += L' ' + QuoteWord(std::filesystem::path(words[i]).wstring());
  }
  const HANDLE in = OpenInherited(L"NUL", GENERIC_READ, OPEN_EXISTING);
  const HANDLE out = OpenInherited(outPath.c_str(), GENERIC_WRITE, CREATE_ALWAYS);
  const HANDLE err = OpenInherited(errPath.c_str(), GENERIC_WRITE, CREATE_ALWAYS);
  int status = -1;
  if (in != INVALID_HANDLE_VALUE && out != INVALID_HANDLE_VALUE && err != INVALID_HANDLE_VALUE) {
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = in;
    startup.hStdOutput = out;
    startup.hStdError = err;
    PROCESS_INFORMATION process = {};
    // The program is taken from the first word of the command line, as no application name is
    // given. CreateProcessW may write to that buffer, hence the mutable data().
    if (CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr,
                       workDir.c_str(), &startup, &process)) {
      DWORD code = 0;
      if (WaitForSingleObject(process.hProcess, INFINITE) == WAIT_OBJECT_0 &&
          GetExitCodeProcess(process.hProcess, &code) && code < 0xC0000000u) {
        // Codes from 0xC0000000 up are exceptions that ended the process, such as an
        // access violation, not a status it returned.
        status = static_cast<int>(code);
      }
      CloseHandle(process.hThread);
      CloseHandle(process.hProcess);
    }
  }
  // The handles were opened without delete sharing, so RunProcess could not remove the output
  // files while they stayed open here.
  for (const HANDLE handle : {in, out, err}) {
    if (handle != INVALID_HANDLE_VALUE) {
      CloseHandle(handle);
    }
  }
  return status;
}

#else

// Takes `words` by value because execvp wants mutable char pointers; argv points into this copy,
// which must not change once the pointers are taken.
int Spawn(std::vector<std::string> words, const std::filesystem::path& workDir,
          const std::filesystem::path& outPath, const std::filesystem::path& errPath) {
  std::vector<char*> argv;
  argv.reserve(words.size() + 1);
  for (std::string& word : words) {
    argv.push_back(word.data());
  }
  argv.push_back(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    // Opened before chdir, so that relative output paths still resolve against the parent's
    // directory.
    const int outFd = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int errFd = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (outFd < 0 || errFd < 0 || dup2(outFd, 1) < 0 || dup2(errFd, 2) < 0 ||
        chdir(workDir.c_str()) != 0) {
      // _exit skips the exit handlers and stdio buffers copied from the parent, which would
      // otherwise run or be flushed twice. A child that cannot be set up or started thus reports
      // 127, not -1.
      _exit(127);
    }
    execvp(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  if (pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status)) {
    return WEXITSTATUS(status);
  }
  return -1;
}

#endif

}  // namespace

ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& args,
                         const std::filesystem::path& workDir) {
  // Output goes to files beside the working directory, so that the directory holds only
  // what the program itself leaves there.
  const std::filesystem::path outPath = workDir.string() + ".stdout";
  // The suffix is appended to the text of workDir, which therefore must not end in a separator:
  // "/tmp/x/" would give "/tmp/x/.stderr", inside the directory.
  const std::filesystem::path errPath = workDir.string() + ".stderr";
  std::vector<std::string> words = LauncherWords();
  words.push_back(program);
  words.insert(words.end(), args.begin(), args.end());

  ProcessResult result;
  result.exitStatus = Spawn(words, workDir, outPath, errPath);
  result.out = Slurp(outPath);
  result.err = Slurp(errPath);
  std::error_code ignored;
  std::filesystem::remove(outPath, ignored);
  std::filesystem::remove(errPath, ignored);
  return result;
}

}  // namespace tasvek_test
