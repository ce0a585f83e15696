// Arbitrary messages from arbitrary seats into one table (see TableScript.hpp): no crash, every
// card accounted for after each step, no change from a refused move. Seeds: fuzz/table/corpus.

#include "fuzz/table/TableScript.hpp"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string broken = tp::table::fuzz::runTableScript(data, size);
  if (!broken.empty()) {
    std::fprintf(stderr, "%s\n", broken.c_str());
    std::abort();
  }
  return 0;
}
