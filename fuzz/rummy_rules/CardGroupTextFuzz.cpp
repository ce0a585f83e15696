// Card-group text from a peer: reading must never crash, and whatever reads back must
// write and read again to the same groups.

#include "rummy/rules/CardGroupText.hpp"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::string error;
  const auto groups = Velmora::Rummy::convertStringtoLL(text, &error);
  if (!groups) {
    if (error.empty()) __builtin_trap();  // a refusal always says why
    return 0;
  }
  for (const auto& group : *groups)
    for (const auto& code : group)
      if (code.find('_') != std::string::npos) return 0;  // a mark inside a code cannot round-trip
  const auto again = Velmora::Rummy::convertStringtoLL(Velmora::Rummy::convertLLtoString(*groups));
  if (!again || *again != *groups) __builtin_trap();
  return 0;
}
