/*
 * Hashes an image and looks its digests up in the lists given, and counts an archive's members
 * while capping their names.
 */
#include "dumps/dump_facts.h"

DumpFacts CheckDump(D88Reader& reader, std::int64_t imageSize, const DumpRequest& request) {
  DumpFacts dump;
  // Kept by address, so the request must outlive the facts.
  dump.request = &request;
  dump.file = request.bytes == nullptr || imageSize < 0
                  ? DigestImageFile(reader, imageSize)
                  : DigestBytes(request.bytes, static_cast<std::size_t>(imageSize));
  if (request.lists != nullptr) {
    dump.known = FindKnown(*request.lists, dump.file, imageSize);
  }
  dump.imageSize = imageSize;
  return dump;
}

void NameMember(std::vector<std::string>& names, int& count, const std::string& name) {
  if (count < kMaxNamedMembers) {
    names.push_back(name);
  }
  ++count;
}
