#pragma once
// The error a Packet read raises when the value it wants runs past the end of the buffer.
// Its text names the type, e.g. "Could not read value of type 'int'!".

#include <stdexcept>
#include <string>

namespace Corvane {

class PacketReadError : public std::runtime_error {
 public:
  explicit PacketReadError(const std::string& typeName)
      : std::runtime_error("Could not read value of type '" + typeName + "'!") {}
};

}  // namespace Corvane
