// The character sets a list may declare beyond those expat reads itself (UTF-8, UTF-16,
// ISO-8859-1, US-ASCII): Shift_JIS, EUC-JP and the like, decoded by iconv.
#ifndef DUMPS_LIST_ENCODING_H_
#define DUMPS_LIST_ENCODING_H_

#if defined(TASVEK_HAVE_EXPAT)
#include <expat.h>

// Lets `parser` read a list in any character set that iconv knows, whose ASCII bytes stand for
// themselves, as XML needs, and whose characters take at most four bytes. A list in another
// one, or any but expat's own in a build without iconv, fails with expat's "unknown encoding".
void ReadDeclaredEncodings(XML_Parser parser);
#endif

#endif  // DUMPS_LIST_ENCODING_H_
