#include "net/client/detail/StreamIntake.hpp"

namespace Corvane::detail {

std::optional<std::string> StreamIntake::take(std::span<const std::uint8_t> chunk, const NodeReport& report) {
  const auto result = frames_.append(chunk, [&report](std::span<const std::uint8_t> body) { report.frame(body); });
  if (result != ReceiveBuffer::Result::FrameTooLarge) return std::nullopt;
  return "Frame length " + std::to_string(frames_.refusedLength()) + " is above the maximum of " +
         std::to_string(frames_.maxFrameLength()) + " bytes: connection closed";
}

}  // namespace Corvane::detail
