/*
 * Builds and parses frames in one byte vector. Writes append at the end, the id and length of a
 * finished frame go in front through insertFront, and reads advance a cursor counted from head_,
 * not from the start of the vector. Reads check their range before touching bytes or moving the
 * cursor, so a failed read leaves the packet as it was. Text goes through the same sequence scan
 * when counted and when written, which keeps count and bytes in step.
 */
#include "net/shared/Packet.hpp"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <stdexcept>

namespace Corvane {

namespace {

constexpr std::uint8_t kUnknown = '?';

// Length of the UTF-8 sequence starting at text[i] and the UTF-16 code units it stands
// for. A malformed byte counts as one sequence of one unit.
struct Sequence {
  std::size_t bytes;
  std::size_t units;
};

// C0, C1 and bytes above F4 never start a valid sequence, so they count as one malformed byte, as
// does a lead whose continuation bytes are missing or wrong. The scan then resumes at the very
// next byte: a text ending in E2 82 gives two units there. Four-byte sequences encode characters
// above U+FFFF, which take a surrogate pair in UTF-16, hence 2 units.
Sequence sequenceAt(std::string_view text, std::size_t i) {
  const auto lead = static_cast<unsigned char>(text[i]);
  std::size_t length = 0;
  if (lead < 0x80) return {1, 1};
  if (lead >= 0xC2 && lead <= 0xDF) length = 2;
  else if (lead >= 0xE0 && lead <= 0xEF) length = 3;
  else if (lead >= 0xF0 && lead <= 0xF4) length = 4;
  else return {1, 1};
  if (i + length > text.size()) return {1, 1};
  for (std::size_t k = 1; k < length; ++k) {
    if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return {1, 1};
  }
  return {length, length == 4 ? 2u : 1u};
}

// Eight bytes at a time: JSON texts are long and almost always plain ASCII.
bool isAscii(std::string_view text) {
  std::uint64_t all = 0;
  std::size_t i = 0;
  for (; i + 8 <= text.size(); i += 8) {
    std::uint64_t word;
    std::memcpy(&word, text.data() + i, 8);
    // ORing keeps every high bit seen, so one test at the end covers the whole text; the byte
    // order within the word makes no difference.
    all |= word;
  }
  for (; i < text.size(); ++i) all |= static_cast<unsigned char>(text[i]);
  return (all & 0x8080808080808080ULL) == 0;
}

// Appends the wire characters of `text`: ASCII as itself, every other code unit as '?'.
void appendWireText(std::vector<std::uint8_t>& out, std::string_view text) {
  if (isAscii(text)) {
    out.insert(out.end(), text.begin(), text.end());
    return;
  }
  for (std::size_t i = 0; i < text.size();) {
    const Sequence s = sequenceAt(text, i);
    // A malformed byte also has length 1, so the value test is what separates it from real ASCII.
    // An é becomes one '?', U+1F600 becomes two.
    if (s.bytes == 1 && static_cast<unsigned char>(text[i]) < 0x80) out.push_back(static_cast<std::uint8_t>(text[i]));
    else out.insert(out.end(), s.units, kUnknown);
    i += s.bytes;
  }
}

template <class T>
void appendLittleEndian(std::vector<std::uint8_t>& out, T value) {
  using U = std::make_unsigned_t<T>;
  auto bits = static_cast<U>(value);
  for (std::size_t k = 0; k < sizeof(T); ++k) {
    out.push_back(static_cast<std::uint8_t>(bits & 0xFF));
    bits = static_cast<U>(bits >> 8);
  }
}

}  // namespace

Packet::Packet(std::int32_t id) {
  buffer_.reserve(256);  // room for a typical table message without growing
  buffer_.resize(kHeadroom);
  head_ = kHeadroom;
  Write(id);
}

Packet::Packet(std::span<const std::uint8_t> bytes) { SetBytes(bytes); }

Packet::Packet(std::vector<std::uint8_t>&& bytes) : buffer_(std::move(bytes)) {}

void Packet::SetBytes(std::span<const std::uint8_t> bytes) {
  buffer_.insert(buffer_.end(), bytes.begin(), bytes.end());
}

template <class T>
void Packet::writeNumber(T value) {
  appendLittleEndian(buffer_, value);
}

void Packet::Write(std::uint8_t value) { buffer_.push_back(value); }
void Packet::Write(std::span<const std::uint8_t> bytes) { SetBytes(bytes); }
void Packet::Write(std::int16_t value) { writeNumber(value); }
void Packet::Write(std::int32_t value) { writeNumber(value); }
void Packet::Write(std::int64_t value) { writeNumber(value); }
void Packet::Write(float value) { writeNumber(std::bit_cast<std::int32_t>(value)); }
void Packet::Write(bool value) { buffer_.push_back(value ? 1 : 0); }

void Packet::Write(std::string_view text) {
  // The count precedes the characters on the wire, so it is worked out first; it equals the number
  // of bytes appendWireText will add.
  const std::size_t units = wireLength(text);
  if (units > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
    throw std::length_error("text too long for a packet");
  // Growing at least twofold keeps repeated writes cheap; reserving the exact need each time could
  // reallocate on every call.
  if (buffer_.capacity() < buffer_.size() + 4 + units)
    buffer_.reserve(std::max(2 * buffer_.capacity(), buffer_.size() + 4 + units));
  writeNumber(static_cast<std::int32_t>(units));
  appendWireText(buffer_, text);
}

std::size_t Packet::wireLength(std::string_view text) {
  if (isAscii(text)) return text.size();
  std::size_t units = 0;
  for (std::size_t i = 0; i < text.size();) {
    const Sequence s = sequenceAt(text, i);
    units += s.units;
    i += s.bytes;
  }
  return units;
}

void Packet::insertFront(std::span<const std::uint8_t> bytes) {
  // In a packet built from a kind, a client id moves head_ from 8 to 4 and the length then moves
  // it to 0. A further insert, or one into a packet made from received bytes, finds no room and
  // shifts the contents instead, with head_ unchanged.
  if (head_ >= bytes.size()) {
    head_ -= bytes.size();
    std::copy(bytes.begin(), bytes.end(), buffer_.begin() + static_cast<std::ptrdiff_t>(head_));
    return;
  }
  buffer_.insert(buffer_.begin() + static_cast<std::ptrdiff_t>(head_), bytes.begin(), bytes.end());
}

void Packet::WriteLength() { InsertInt(Length()); }

void Packet::InsertInt(std::int32_t value) {
  const auto bits = static_cast<std::uint32_t>(value);
  const std::uint8_t bytes[4] = {static_cast<std::uint8_t>(bits), static_cast<std::uint8_t>(bits >> 8),
                                 static_cast<std::uint8_t>(bits >> 16), static_cast<std::uint8_t>(bits >> 24)};
  insertFront(bytes);
}

void Packet::InsertString(std::string_view text) {
  std::vector<std::uint8_t> bytes;
  appendWireText(bytes, text);
  insertFront(bytes);
}

void Packet::Reset(bool shouldReset) {
  if (shouldReset) {
    buffer_.clear();
    head_ = 0;
    readPos_ = 0;
  } else {
    readPos_ = readPos_ >= 4 ? readPos_ - 4 : 0;
  }
}

template <class T>
T Packet::readNumber(const char* typeName, bool moveReadPos) {
  if (readPos_ < 0 || static_cast<std::size_t>(readPos_) + sizeof(T) > static_cast<std::size_t>(Length()))
    throw PacketReadError(typeName);
  using U = std::make_unsigned_t<T>;
  U bits = 0;
  const std::uint8_t* at = data() + readPos_;
  // Each byte is widened to U before the shift; as a plain int, the upper bytes of an int64 would
  // be shifted out of range.
  for (std::size_t k = 0; k < sizeof(T); ++k) bits = static_cast<U>(bits | (static_cast<U>(at[k]) << (8 * k)));
  if (moveReadPos) readPos_ += static_cast<std::int32_t>(sizeof(T));
  return static_cast<T>(bits);
}

std::uint8_t Packet::ReadByte(bool moveReadPos) { return readNumber<std::uint8_t>("byte", moveReadPos); }
std::int16_t Packet::ReadShort(bool moveReadPos) { return readNumber<std::int16_t>("short", moveReadPos); }
std::int32_t Packet::ReadInt(bool moveReadPos) { return readNumber<std::int32_t>("int", moveReadPos); }
std::int64_t Packet::ReadLong(bool moveReadPos) { return readNumber<std::int64_t>("long", moveReadPos); }
float Packet::ReadFloat(bool moveReadPos) {
  return std::bit_cast<float>(readNumber<std::int32_t>("float", moveReadPos));
}
bool Packet::ReadBool(bool moveReadPos) { return readNumber<std::uint8_t>("bool", moveReadPos) != 0; }

std::vector<std::uint8_t> Packet::ReadBytes(std::int32_t length, bool moveReadPos) {
  if (length < 0 || readPos_ < 0 ||
      static_cast<std::size_t>(readPos_) + static_cast<std::size_t>(length) > static_cast<std::size_t>(Length()))
    throw PacketReadError("byte[]");
  std::vector<std::uint8_t> out(data() + readPos_, data() + readPos_ + length);
  if (moveReadPos) readPos_ += length;
  return out;
}

std::string Packet::ReadString(bool moveReadPos) {
  std::int32_t count = 0;
  try {
    // Peeks without moving, so a text cut short leaves the cursor on its count, and the caller
    // sees an error naming string, not int.
    count = ReadInt(false);
  } catch (const PacketReadError&) {
    throw PacketReadError("string");
  }
  const std::size_t start = static_cast<std::size_t>(readPos_) + 4;
  if (count < 0 || start + static_cast<std::size_t>(count) > static_cast<std::size_t>(Length()))
    throw PacketReadError("string");
  std::string text(reinterpret_cast<const char*>(data() + start), static_cast<std::size_t>(count));
  if (!isAscii(text)) {
    for (char& c : text) {
      if (static_cast<unsigned char>(c) >= 0x80) c = '?';
    }
  }
  if (moveReadPos) readPos_ += 4 + count;
  return text;
}

std::vector<std::uint8_t> Packet::TakeBytes() {
  // Unused headroom has to go so that the frame starts at index 0. A finished client datagram
  // built from a kind has none left; a stream frame still has 4 bytes, so its contents shift down.
  buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(head_));
  std::vector<std::uint8_t> bytes = std::move(buffer_);
  buffer_.clear();
  head_ = 0;
  readPos_ = 0;
  return bytes;
}

void Packet::Dispose() {
  if (disposed_) return;
  // Swapping with an empty vector gives up the storage, which clear() would keep.
  std::vector<std::uint8_t>().swap(buffer_);
  head_ = 0;
  readPos_ = 0;
  disposed_ = true;
}

}  // namespace Corvane
