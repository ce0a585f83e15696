#pragma once
// The transport a send goes over. WebSocket is not a value of its own: it replaces TCP
// when the process runs in WebSocket mode (SharedVariables::isWebSocket).

#include <cstdint>
#include <string_view>

namespace Corvane {

enum class ConnectionProtocols : std::int32_t {
  TCP = 0,
  UDP = 1,
};

// "TCP" or "UDP" (any other value as "UNKNOWN"), for log lines.
constexpr std::string_view protocolName(ConnectionProtocols protocol) {
  switch (protocol) {
    case ConnectionProtocols::TCP:
      return "TCP";
    case ConnectionProtocols::UDP:
      return "UDP";
  }
  return "UNKNOWN";
}

}  // namespace Corvane
