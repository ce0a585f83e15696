#pragma once
// One frame being built or parsed: a growable byte buffer with a read cursor. Numbers are
// little-endian; a string is an int32 count of UTF-16 code units followed by one ASCII
// byte per code unit ('?' for every unit outside 7-bit ASCII). Texts are UTF-8 in memory.
// Reads that run past the end throw PacketReadError. See PROTOCOL.md for the byte format.
// Thread safety: one packet belongs to one thread at a time.

#include "net/shared/PacketReadError.hpp"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Corvane {

class Packet {
 public:
  Packet() = default;
  // A packet that starts with its kind; every frame a sender builds starts this way.
  explicit Packet(std::int32_t id);
  // A packet over received bytes; every received frame is parsed this way.
  explicit Packet(std::span<const std::uint8_t> bytes);
  // The same, taking over a received frame body without copying it.
  explicit Packet(std::vector<std::uint8_t>&& bytes);

  Packet(const Packet&) = delete;
  Packet& operator=(const Packet&) = delete;
  Packet(Packet&&) noexcept = default;
  Packet& operator=(Packet&&) noexcept = default;

  // Appends bytes to the buffer (the read cursor stays where it is).
  void SetBytes(std::span<const std::uint8_t> bytes);

  void Write(std::uint8_t value);
  void Write(std::span<const std::uint8_t> bytes);  // no count
  void Write(std::int16_t value);
  void Write(std::int32_t value);
  void Write(std::int64_t value);
  void Write(float value);
  void Write(bool value);
  void Write(std::string_view text);
  void Write(const char* text) { Write(std::string_view(text)); }
  void Write(const std::string& text) { Write(std::string_view(text)); }

  // Inserts an int32 holding the current byte count at the front.
  void WriteLength();
  // Inserts an int32 at the front.
  void InsertInt(std::int32_t value);
  // Inserts the ASCII bytes of a text at the front, without a count.
  void InsertString(std::string_view text);

  // The bytes written so far.
  [[nodiscard]] std::span<const std::uint8_t> ToArray() const {
    return std::span<const std::uint8_t>(buffer_).subspan(head_);
  }
  [[nodiscard]] std::int32_t Length() const { return static_cast<std::int32_t>(buffer_.size() - head_); }
  [[nodiscard]] std::int32_t UnreadLength() const { return Length() - readPos_; }
  [[nodiscard]] std::int32_t ReadPos() const { return readPos_; }

  // true: empty the packet; false: unread the last int32 (cursor back by 4).
  void Reset(bool shouldReset = true);

  std::uint8_t ReadByte(bool moveReadPos = true);
  std::vector<std::uint8_t> ReadBytes(std::int32_t length, bool moveReadPos = true);
  std::int16_t ReadShort(bool moveReadPos = true);
  std::int32_t ReadInt(bool moveReadPos = true);
  std::int64_t ReadLong(bool moveReadPos = true);
  float ReadFloat(bool moveReadPos = true);
  bool ReadBool(bool moveReadPos = true);
  // Reads the count, then that many bytes as ASCII (bytes 0x80 and above read as '?').
  // The cursor moves past the count always, and past the characters when there are any.
  std::string ReadString(bool moveReadPos = true);

  // Moves the bytes written so far out (no copy: the buffer itself); the packet is left
  // empty, as after Reset().
  [[nodiscard]] std::vector<std::uint8_t> TakeBytes();

  // Drops the bytes; later reads fail. Safe to call more than once.
  void Dispose();
  [[nodiscard]] bool Disposed() const { return disposed_; }

  // The number of UTF-16 code units of a UTF-8 text: its count on the wire.
  [[nodiscard]] static std::size_t wireLength(std::string_view text);

 private:
  template <class T>
  T readNumber(const char* typeName, bool moveReadPos);
  template <class T>
  void writeNumber(T value);
  void insertFront(std::span<const std::uint8_t> bytes);

  // Bytes before head_ are free room for the client id and length a sender puts in front
  // last, so that finishing a frame moves nothing.
  static constexpr std::size_t kHeadroom = 8;
  [[nodiscard]] const std::uint8_t* data() const { return buffer_.data() + head_; }

  std::vector<std::uint8_t> buffer_;
  std::size_t head_ = 0;
  std::int32_t readPos_ = 0;
  bool disposed_ = false;
};

}  // namespace Corvane
