#include "net/client/detail/StreamIntake.hpp"

namespace Corvane::detail {

std::optional<std::string> StreamIntake::take(std::span<const std::uint8_t> chunk, const NodeReport& report) {
  const auto result = frames_.append(chunk, [&report](std::span<const std::uint8_t> body) { report.frame(body); });
  switch (result) {
    case ReceiveBuffer::Result::Ok:
      return std::nullopt;
    case ReceiveBuffer::Result::Cleared:
      // TCP and TLS deliver every byte in order, so such a length is not where a frame starts:
      // whatever followed would be read from the middle of a frame.
      return "Frame length " + std::to_string(frames_.refusedLength()) +
             " cannot start a frame: the stream lost its place, connection closed";
    case ReceiveBuffer::Result::FrameTooLarge:
      break;
  }
  return "Frame length " + std::to_string(frames_.refusedLength()) + " is above the maximum of " +
         std::to_string(frames_.maxFrameLength()) + " bytes: connection closed";
}

}  // namespace Corvane::detail
