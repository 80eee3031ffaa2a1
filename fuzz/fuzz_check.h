// Ends the fuzz run with a message when a promise of the code under test is broken; libFuzzer
// then keeps the input that broke it.
#ifndef FUZZ_FUZZ_CHECK_H_
#define FUZZ_FUZZ_CHECK_H_

#include <cstdio>
#include <cstdlib>

inline void Require(bool holds, const char* promise) {
  if (!holds) {
    static_cast<void>(std::fprintf(stderr, "broken promise: %s\n", promise));
    std::abort();
  }
}

#endif  // FUZZ_FUZZ_CHECK_H_
