#include "dumps/list_encoding.h"

#if defined(TASVEK_HAVE_EXPAT)

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <new>

#if defined(TASVEK_HAVE_ICONV)
#include <iconv.h>
#endif

namespace {

#if defined(TASVEK_HAVE_ICONV)

// expat's marks in the map: a byte that begins a sequence of 2, 3 or 4 bytes, or none.
constexpr int kInvalid = -1;
constexpr int kMaxSequence = 4;
// A byte that follows a lead byte in the multibyte sets iconv knows (Shift_JIS, EUC, GBK).
constexpr unsigned char kTrialTrail = 0xA1;

struct Decoder {
  iconv_t cd;
  int length[256];
};

// The code point of the `size` bytes at `bytes`, -1 when they are no one character; `error`
// gets errno then (EINVAL: the bytes begin a longer character).
long Decode(iconv_t cd, const unsigned char* bytes, std::size_t size, int& error) {
  static_cast<void>(iconv(cd, nullptr, nullptr, nullptr, nullptr));
  char in[kMaxSequence];
  for (std::size_t i = 0; i < size; ++i) {
    in[i] = static_cast<char>(bytes[i]);
  }
  unsigned char out[8];
  char* inAt = in;
  char* outAt = reinterpret_cast<char*>(out);
  std::size_t inLeft = size;
  std::size_t outLeft = sizeof out;
  errno = 0;
  const std::size_t done = iconv(cd, &inAt, &inLeft, &outAt, &outLeft);
  error = errno;
  // One character: four bytes of UTF-32LE out, every byte taken.
  if (done == static_cast<std::size_t>(-1) || inLeft != 0 || sizeof out - outLeft != 4) {
    return -1;
  }
  return static_cast<long>(out[0] | (out[1] << 8) | (out[2] << 16) |
                           (static_cast<std::uint32_t>(out[3]) << 24));
}

int XMLCALL Convert(void* data, const char* s) {
  const Decoder& d = *static_cast<Decoder*>(data);
  const auto* bytes = reinterpret_cast<const unsigned char*>(s);
  int error = 0;
  const long code = Decode(d.cd, bytes, static_cast<std::size_t>(d.length[bytes[0]]), error);
  return code < 0 ? kInvalid : static_cast<int>(code);
}

void XMLCALL Release(void* data) {
  auto* d = static_cast<Decoder*>(data);
  static_cast<void>(iconv_close(d->cd));
  delete d;
}

// The length of the character that `lead` begins, found by adding trial bytes; 0 for none.
int SequenceLength(iconv_t cd, unsigned char lead) {
  unsigned char bytes[kMaxSequence] = {lead, kTrialTrail, kTrialTrail, kTrialTrail};
  for (int size = 2; size <= kMaxSequence; ++size) {
    int error = 0;
    if (Decode(cd, bytes, static_cast<std::size_t>(size), error) >= 0) {
      return size;
    }
    if (error != EINVAL) {
      return 0;
    }
  }
  return 0;
}

int XMLCALL UnknownEncoding(void* /*handlerData*/, const XML_Char* name, XML_Encoding* info) {
  // iconv_open fails with the value (iconv_t)-1.
  const iconv_t failed = reinterpret_cast<iconv_t>(-1);  // NOLINT(performance-no-int-to-ptr)
  const iconv_t cd = iconv_open("UTF-32LE", name);
  if (cd == failed) {
    return XML_STATUS_ERROR;
  }
  // No exception may pass through expat's frames: without the memory, the set is unknown.
  Decoder* d = new (std::nothrow) Decoder;
  if (d == nullptr) {
    static_cast<void>(iconv_close(cd));
    return XML_STATUS_ERROR;
  }
  d->cd = cd;
  for (int b = 0; b < 256; ++b) {
    const unsigned char byte = static_cast<unsigned char>(b);
    int error = 0;
    const long code = Decode(cd, &byte, 1, error);
    d->length[b] = 1;
    if (b < 0x80) {
      // The markup's bytes must be ASCII; Shift_JIS's yen sign and overline at 0x5C and 0x7E
      // are read as the backslash and the tilde, as Windows reads them.
      info->map[b] = code == b || b == 0x5C || b == 0x7E ? b : kInvalid;
    } else if (code >= 0) {
      info->map[b] = static_cast<int>(code);
    } else {
      const int length = error == EINVAL ? SequenceLength(cd, byte) : 0;
      d->length[b] = length;
      info->map[b] = length > 0 ? -length : kInvalid;
    }
  }
  info->data = d;
  info->convert = Convert;
  info->release = Release;
  return XML_STATUS_OK;
}

#endif  // TASVEK_HAVE_ICONV

}  // namespace

void ReadDeclaredEncodings(XML_Parser parser) {
#if defined(TASVEK_HAVE_ICONV)
  XML_SetUnknownEncodingHandler(parser, UnknownEncoding, nullptr);
#else
  static_cast<void>(parser);
#endif
}

#endif  // TASVEK_HAVE_EXPAT
