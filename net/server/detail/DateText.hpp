#pragma once
// The local date and time as the servers write it into generated ids: "MM/dd/yyyy HH:mm:ss".
// Thread safety: pure function.

#include <ctime>
#include <string>

namespace Corvane::detail {

inline std::string generalDateText(std::time_t when) {
  std::tm local{};
  localtime_r(&when, &local);
  char text[32];
  const std::size_t n = std::strftime(text, sizeof text, "%m/%d/%Y %H:%M:%S", &local);
  return std::string(text, n);
}

}  // namespace Corvane::detail
