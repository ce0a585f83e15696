/*
 * Decides on the receive side whether a datagram goes straight to a seated player's route or to
 * the main thread. The public main-thread calls only post actions, so the maps are touched by one
 * side and need no lock. Hellos in flight are counted per user, and a count above zero keeps that
 * player unseated.
 */
#include "net/server/detail/DatagramSeats.hpp"

#include "net/server/detail/RoomFrameSink.hpp"
#include "net/shared/FrameLayout.hpp"
#include "net/shared/Packet.hpp"
#include "net/shared/ThreadManager.hpp"

namespace Corvane::detail {

void DatagramSeats::seat(std::int32_t slot, const std::string& endPoint, const std::shared_ptr<SeatRoute>& route) {
  post([self = shared_from_this(), slot, endPoint, route] { self->place(slot, endPoint, route); });
}

void DatagramSeats::unseat(std::int32_t slot) {
  post([self = shared_from_this(), slot] { self->drop(slot); });
}

void DatagramSeats::helloHandled(const std::string& userId) {
  post([self = shared_from_this(), userId] {
    // Two hellos in flight count 2; handling the first leaves 1, so a seat is still refused until
    // the second is handled.
    auto it = self->hellosOnTheirWay_.find(userId);
    if (it != self->hellosOnTheirWay_.end() && --it->second <= 0) self->hellosOnTheirWay_.erase(it);
  });
}

void DatagramSeats::post(std::function<void()> action) const {
  if (receiveSide_) receiveSide_(std::move(action));
}

bool DatagramSeats::take(const std::string& source, std::span<const std::uint8_t> datagram) {
  const auto parsed = FrameLayout::clientDatagram(datagram, maxFrameLength_);
  if (!parsed) return false;
  if (parsed->clientId == 0) {
    if (auto hello = readHello(parsed->body)) noteHello(hello->userId);
    // The hello is only noted here; false still sends it to the main thread.
    return false;
  }
  auto it = seats_.find(parsed->clientId);
  if (it == seats_.end() || it->second.endPoint != source || !isRoomFrame(parsed->body)) return false;
  bodies_.emplace_back(parsed->body.begin(), parsed->body.end());
  it->second.route->take(bodies_);
  return true;
}

std::optional<DatagramSeats::Hello> DatagramSeats::readHello(std::span<const std::uint8_t> body) {
  std::string text;
  try {
    Packet hello(body);
    text = hello.ReadString();
  } catch (const PacketReadError&) {
    return std::nullopt;
  }
  // Only the first "_" splits: "a_b_c" gives user id "a" and key "b_c".
  const std::size_t cut = text.find('_');
  return Hello{text.substr(0, cut), cut == std::string::npos ? std::string() : text.substr(cut + 1)};
}

void DatagramSeats::place(std::int32_t slot, std::string endPoint, std::shared_ptr<SeatRoute> route) {
  if (hellosOnTheirWay_.count(route->player) != 0) return;  // stale: that hello's handling seats him again
  // An old seat must go first, because emplace below would leave an existing entry unchanged.
  drop(slot);
  slotOfPlayer_[route->player] = slot;
  // Behind every datagram of the slot handed to the main thread so far.
  ThreadManager::ExecuteOnMainThread([route] { route->switched(); });
  if (wakeMain_) wakeMain_();
  seats_.emplace(slot, Seat{std::move(endPoint), std::move(route)});
}

void DatagramSeats::drop(std::int32_t slot) {
  auto it = seats_.find(slot);
  if (it == seats_.end()) return;
  auto player = slotOfPlayer_.find(it->second.route->player);
  // The player may have been seated on another slot since; that newer mapping has to survive this
  // drop.
  if (player != slotOfPlayer_.end() && player->second == slot) slotOfPlayer_.erase(player);
  seats_.erase(it);
}

void DatagramSeats::noteHello(const std::string& userId) {
  ++hellosOnTheirWay_[userId];
  // drop() erases the entry behind this iterator, which is fine as the slot is passed by value.
  if (auto it = slotOfPlayer_.find(userId); it != slotOfPlayer_.end()) drop(it->second);
}

}  // namespace Corvane::detail
