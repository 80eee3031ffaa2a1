#include "report/dump_lines.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "dumps/archive_members.h"
#include "report/archive_words.h"
#include "report/escaped_text.h"
#include "report/json_utf8.h"
#include "report/utf8_decode.h"

namespace {

// A list's UTF-8 text for a terminal: characters kept, control characters as \xNN.
std::string TerminalUtf8(const std::string& text) {
  std::string shown;
  for (std::size_t at = 0; at < text.size();) {
    std::uint32_t code = 0;
    std::size_t size = 1;
    if (!DecodeUtf8At(text, at, code, size)) {
      // An invalid byte is shown as U+FFFD.
      shown += "\xEF\xBF\xBD";
      ++at;
      continue;
    }
    if (code < 0x20 || (code >= 0x7F && code < 0xA0)) {
      for (std::size_t i = at; i < at + size; ++i) {
        char escape[8];
        static_cast<void>(std::snprintf(escape, sizeof escape, "\\x%02X",
                                        unsigned{static_cast<unsigned char>(text[i])}));
        shown += escape;
      }
    } else {
      shown.append(text, at, size);
    }
    at += size;
  }
  return shown;
}

// A list's UTF-8 text as a JSON string, in ASCII.
std::string JsonUtf8(const std::string& text) {
  bool valid = true;
  return JsonUtf8String(text, valid);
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

std::string TextDigest(const char* label, const std::string& hex, const std::string& why) {
  return std::string(label) + ": " + (hex.empty() ? "not computed, " + why : hex) + '\n';
}

// Why the data digest was not computed, in words.
std::string DataDigestWhy(const DataDigest& data) {
  switch (data.gap) {
    case DigestGap::kNoSha1Library:
      return "d88info was built without a SHA-1 library";
    case DigestGap::kSizeUnknown:
      return "the size of the image cannot be found";
    case DigestGap::kNoDiskHeader:
      return "the file holds no disk header";
    case DigestGap::kOverBudget:
      return "the image holds more than " + std::to_string(data.recordBudget) + " records or " +
             std::to_string(data.byteBudget) + " bytes of them";
    case DigestGap::kNotD88:
      return "the file is no D88 image";
    case DigestGap::kNone:
    default:
      return "";
  }
}

const char* FileDigestWhy(std::int64_t imageSize, bool have) {
  return !have           ? "d88info was built without its library"
         : imageSize < 0 ? "the size of the image cannot be found"
                         : "the file cannot be read";
}

}  // namespace

std::string JsonDumpFields(const DumpFacts& dump, const DataDigest& data) {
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
          JsonDigest("data_sha1", data.sha1);
  if (request.lists != nullptr) {
    json += ",\"known\":[";
    const std::vector<KnownMatch>& named = dump.known.named;
    for (std::size_t i = 0; i < named.size(); ++i) {
      const KnownMatch& k = named[i];
      const KnownEntry& e = *k.entry;
      json += std::string(i == 0 ? "" : ",") + "{\"list\":" + JsonUtf8(*k.list) +
              ",\"software\":" + JsonUtf8(e.software) +
              ",\"description\":" + JsonUtf8(e.description) + ",\"year\":" + JsonUtf8(e.year) +
              ",\"publisher\":" + JsonUtf8(e.publisher) + ",\"rom\":" + JsonUtf8(k.rom) + '}';
    }
    json += ']';
    // Their number only where they are not all named, so that a report naming every match
    // reads as it always has.
    if (dump.known.count > named.size()) {
      json += ",\"known_count\":" + std::to_string(dump.known.count);
    }
  }
  return json;
}

std::string TextDumpLines(const DumpFacts& dump, const DataDigest& data) {
  const DumpRequest& request = *dump.request;
  std::string text =
      TextDigest("crc32", dump.file.crc32, FileDigestWhy(dump.imageSize, HaveCrc32())) +
      TextDigest("sha1", dump.file.sha1, FileDigestWhy(dump.imageSize, HaveSha1())) +
      TextDigest("data sha1", data.sha1, DataDigestWhy(data));
  if (request.lists != nullptr) {
    if (dump.known.count == 0) {
      text += "known: not in the lists given\n";
    }
    for (const KnownMatch& k : dump.known.named) {
      const KnownEntry& e = *k.entry;
      text += "known: " + TerminalUtf8(*k.list) + '/' + TerminalUtf8(e.software) + " \"" +
              TerminalUtf8(e.description) + "\" (" + TerminalUtf8(e.year) + ", " +
              TerminalUtf8(e.publisher) + "), " + TerminalUtf8(k.rom) + '\n';
    }
    if (dump.known.count > dump.known.named.size()) {
      text += "known: ... and " + std::to_string(dump.known.count - dump.known.named.size()) +
              " more\n";
    }
  }
  return text;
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

std::string DamagedMemberMessage(const std::string& path, const std::string& member,
                                 const MemberDamage& damage) {
  return "d88info: " + EscapedText(path.c_str()) + ": the member " + EscapedText(member.c_str()) +
         " is damaged: " + MessageText(MemberDamageText(damage)) + '\n';
}

std::string ArchiveNotReadMessage(const std::string& path, const ArchiveDamage& damage) {
  return "d88info: cannot read the archive " + EscapedText(path.c_str()) + ": " +
         MessageText(ArchiveDamageText(damage)) + '\n';
}
