// What a program's standard output and standard error hold for a text it prints. The streams
// keep the platform's text convention: on Windows every line ends in CR LF.
#ifndef TESTS_TEXT_STREAM_H_
#define TESTS_TEXT_STREAM_H_

#include <cstdio>
#include <string>

namespace tasvek_test {

#if defined(_WIN32)
inline const std::string kLineEnd = "\r\n";
#else
inline const std::string kLineEnd = "\n";
#endif

// `text` with each "\n" replaced by kLineEnd.
inline std::string StreamText(const std::string& text) {
  std::string bytes;
  for (const char c : text) {
    if (c == '\n') {
      bytes += kLineEnd;
    } else {
      bytes += c;
    }
  }
  return bytes;
}

// `bytes` with each kLineEnd replaced by "\n": the text that StreamText turns back into them.
inline std::string PlainText(const std::string& bytes) {
  std::string text;
  for (std::size_t at = 0; at < bytes.size();) {
    if (bytes.compare(at, kLineEnd.size(), kLineEnd) == 0) {
      text += '\n';
      at += kLineEnd.size();
    } else {
      text += bytes[at++];
    }
  }
  return text;
}

// What a stream written by the code under test holds, read back from its start; closes it.
inline std::string StreamBytes(std::FILE* stream) {
  std::string bytes;
  std::rewind(stream);
  for (int c = std::fgetc(stream); c != EOF; c = std::fgetc(stream)) {
    bytes += static_cast<char>(c);
  }
  static_cast<void>(std::fclose(stream));
  return bytes;
}

}  // namespace tasvek_test

#endif  // TESTS_TEXT_STREAM_H_
