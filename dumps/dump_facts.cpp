#include "dumps/dump_facts.h"

#include <cstdint>
#include <cstdio>

#include "dumps/archive_members.h"
#include "report/escaped_text.h"
#include "report/json_utf8.h"

namespace {

// The length of the UTF-8 sequence that `lead` starts, 0 for a byte that starts none.
std::size_t SequenceLength(unsigned char lead) {
  if (lead < 0x80) {
    return 1;
  }
  if (lead >= 0xC2 && lead < 0xE0) {
    return 2;
  }
  if (lead >= 0xE0 && lead < 0xF0) {
    return 3;
  }
  return lead >= 0xF0 && lead < 0xF5 ? 4 : 0;
}

// Decodes the character at `at` into `code`; false for an invalid sequence.
bool DecodeAt(const std::string& text, std::size_t at, std::size_t length, std::uint32_t& code) {
  if (length == 0 || at + length > text.size()) {
    return false;
  }
  const unsigned char lead = static_cast<unsigned char>(text[at]);
  code = length == 1 ? lead : lead & (0x7Fu >> length);
  for (std::size_t k = 1; k < length; ++k) {
    const unsigned char next = static_cast<unsigned char>(text[at + k]);
    if ((next & 0xC0) != 0x80) {
      return false;
    }
    code = (code << 6) | (next & 0x3Fu);
  }
  // Overlong forms, surrogates and values past U+10FFFF are no characters.
  if (length == 3 && (code < 0x800 || (code >= 0xD800 && code < 0xE000))) {
    return false;
  }
  return length != 4 || (code >= 0x10000 && code <= 0x10FFFF);
}

// The characters of UTF-8 text, an invalid byte taken as U+FFFD; calls `take` with each
// character's code and its bytes.
template <typename Take>
void EachCodePoint(const std::string& text, Take take) {
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t length = SequenceLength(static_cast<unsigned char>(text[i]));
    std::uint32_t code = 0;
    if (!DecodeAt(text, i, length, code)) {
      take(0xFFFDu, std::string("\xEF\xBF\xBD"));
      ++i;
      continue;
    }
    take(code, text.substr(i, length));
    i += length;
  }
}

// A list's UTF-8 text as a JSON string, in ASCII: every other character as \u escapes.
std::string JsonUtf8(const std::string& text) {
  std::string json = "\"";
  EachCodePoint(text, [&json](std::uint32_t code, const std::string& bytes) {
    char escape[16];
    if (code == '"' || code == '\\') {
      json += '\\';
      json += bytes;
    } else if (code >= 0x20 && code < 0x7F) {
      json += bytes;
    } else if (code < 0x10000) {
      static_cast<void>(std::snprintf(escape, sizeof escape, "\\u%04X", unsigned{code}));
      json += escape;
    } else {
      const std::uint32_t v = code - 0x10000;
      static_cast<void>(std::snprintf(escape, sizeof escape, "\\u%04X\\u%04X",
                                      unsigned{0xD800 + (v >> 10)},
                                      unsigned{0xDC00 + (v & 0x3FF)}));
      json += escape;
    }
  });
  return json + "\"";
}

// A list's UTF-8 text for a terminal: characters kept, control characters as \xNN.
std::string TerminalUtf8(const std::string& text) {
  std::string shown;
  EachCodePoint(text, [&shown](std::uint32_t code, const std::string& bytes) {
    if (code < 0x20 || (code >= 0x7F && code < 0xA0)) {
      for (const char byte : bytes) {
        char escape[8];
        static_cast<void>(std::snprintf(escape, sizeof escape, "\\x%02X",
                                        unsigned{static_cast<unsigned char>(byte)}));
        shown += escape;
      }
    } else {
      shown += bytes;
    }
  });
  return shown;
}

std::string JsonDigest(const char* key, const std::string& hex) {
  return std::string(",\"") + key + "\":" + (hex.empty() ? "null" : "\"" + hex + "\"");
}

// The names as JSON strings, UTF-8 where they are, under `key`; beside them under key_hex
// each name's bytes in hex where it is not UTF-8, else null; and their count.
std::string JsonNames(const char* key, const std::vector<std::string>& names, int count) {
  std::string json = std::string(",\"") + key + "\":[";
  std::string hex = std::string(",\"") + key + "_hex\":[";
  for (std::size_t i = 0; i < names.size(); ++i) {
    bool valid = true;
    json += (i == 0 ? "" : ",") + JsonUtf8String(names[i], valid);
    hex +=
        (i == 0 ? "" : ",") + (valid ? std::string("null") : '"' + HexText(names[i].c_str()) + '"');
  }
  return json + "]" + hex + "],\"" + key + "_count\":" + std::to_string(count);
}

// The listing's fields, each led by a comma, and the budgets that made it.
std::string JsonListing(const ArchiveListing& archive) {
  return JsonNames("archive_not_d88", archive.notD88, archive.notD88Count) +
         JsonNames("archive_over_limit", archive.overLimit, archive.overLimitCount) +
         JsonNames("archive_damaged", archive.damaged, archive.damagedCount) +
         ",\"archive_walk_stopped\":" + (archive.walkStopped ? "true" : "false") +
         ",\"member_size_limit\":" + std::to_string(kMaxMemberSize) +
         ",\"archive_size_limit\":" + std::to_string(kMaxArchiveBytes) +
         ",\"archive_member_limit\":" + std::to_string(kMaxArchiveMembers);
}

std::string TextNames(const std::vector<std::string>& names, int count) {
  std::string text;
  for (std::size_t i = 0; i < names.size(); ++i) {
    text += (i == 0 ? "" : ", ") + EscapedText(names[i].c_str());
  }
  const int more = count - static_cast<int>(names.size());
  if (more > 0) {
    text += " and " + std::to_string(more) + " more";
  }
  return text;
}

std::string TextDigest(const char* label, const std::string& hex, const char* why) {
  return std::string(label) + ": " + (hex.empty() ? std::string("not computed, ") + why : hex) +
         '\n';
}

const char* FileDigestWhy(std::int64_t imageSize, bool have) {
  return !have           ? "d88info was built without its library"
         : imageSize < 0 ? "the size of the image cannot be found"
                         : "the file cannot be read";
}

}  // namespace

DumpFacts CheckDump(D88Reader& reader, std::int64_t imageSize, int recordBudget,
                    const DumpRequest& request) {
  DumpFacts dump;
  dump.request = &request;
  dump.file = DigestImageFile(reader, imageSize);
  dump.data = DigestSectorData(reader, imageSize, recordBudget);
  if (request.lists != nullptr) {
    dump.known = FindKnown(*request.lists, dump.file, imageSize);
  }
  dump.imageSize = imageSize;
  return dump;
}

std::string JsonDumpFields(const DumpFacts& dump) {
  const DumpRequest& request = *dump.request;
  // The member's name exact: UTF-8 where it is, and its bytes beside it where it is not.
  const bool member = request.archive.isArchive && !request.member.empty();
  bool valid = true;
  const std::string name = member ? JsonUtf8String(request.member, valid) : "null";
  std::string json = ",\"member\":" + name + ",\"member_hex\":" +
                     (valid ? std::string("null") : '"' + HexText(request.member.c_str()) + '"');
  if (request.archive.complete) {
    json += JsonListing(request.archive);
  }
  json += JsonDigest("crc32", dump.file.crc32) + JsonDigest("sha1", dump.file.sha1) +
          JsonDigest("data_sha1", dump.data.sha1);
  if (request.lists != nullptr) {
    json += ",\"known\":[";
    for (std::size_t i = 0; i < dump.known.size(); ++i) {
      const KnownMatch& k = dump.known[i];
      json += std::string(i == 0 ? "" : ",") + "{\"list\":" + JsonUtf8(k.list) +
              ",\"software\":" + JsonUtf8(k.software) +
              ",\"description\":" + JsonUtf8(k.description) + ",\"year\":" + JsonUtf8(k.year) +
              ",\"publisher\":" + JsonUtf8(k.publisher) + ",\"rom\":" + JsonUtf8(k.rom) + '}';
    }
    json += ']';
  }
  return json;
}

std::string TextDumpLines(const DumpFacts& dump) {
  const DumpRequest& request = *dump.request;
  std::string text =
      TextDigest("crc32", dump.file.crc32, FileDigestWhy(dump.imageSize, HaveCrc32())) +
      TextDigest("sha1", dump.file.sha1, FileDigestWhy(dump.imageSize, HaveSha1())) +
      TextDigest("data sha1", dump.data.sha1, dump.data.why.c_str());
  if (request.lists != nullptr) {
    if (dump.known.empty()) {
      text += "known: not in the lists given\n";
    }
    for (const KnownMatch& k : dump.known) {
      text += "known: " + TerminalUtf8(k.list) + '/' + TerminalUtf8(k.software) + " \"" +
              TerminalUtf8(k.description) + "\" (" + TerminalUtf8(k.year) + ", " +
              TerminalUtf8(k.publisher) + "), " + TerminalUtf8(k.rom) + '\n';
    }
  }
  return text;
}

void NameMember(std::vector<std::string>& names, int& count, const std::string& name) {
  if (count < kMaxNamedMembers) {
    names.push_back(name);
  }
  ++count;
}

std::string TextArchiveLines(const std::string& path, const ArchiveListing& archive) {
  const std::string head = EscapedText(path.c_str()) + ": ";
  std::string text;
  if (archive.notD88Count > 0) {
    text += head + "not D88: " + TextNames(archive.notD88, archive.notD88Count) + '\n';
  }
  if (archive.overLimitCount > 0) {
    text += head + "over the size limit of " + std::to_string(kMaxMemberSize) +
            " bytes a member or " + std::to_string(kMaxArchiveBytes) +
            " bytes an archive: " + TextNames(archive.overLimit, archive.overLimitCount) + '\n';
  }
  if (archive.damagedCount > 0) {
    text += head + "damaged: " + TextNames(archive.damaged, archive.damagedCount) + '\n';
  }
  if (archive.walkStopped) {
    text += head + "not looked at past " + std::to_string(kMaxArchiveMembers) + " members or " +
            std::to_string(kMaxArchiveBytes) + " bytes unpacked\n";
  }
  return text;
}

std::string JsonArchiveDocument(const std::string& path, const ArchiveListing& archive) {
  bool valid = true;
  const std::string name = JsonUtf8String(path, valid);
  return "{\"archive\":" + name +
         ",\"archive_hex\":" + (valid ? std::string("null") : '"' + HexText(path.c_str()) + '"') +
         JsonListing(archive) + "}\n";
}
