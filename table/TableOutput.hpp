#pragma once
// What a table may do to its room: send to members, end a membership, open or close the
// room to matchmaking, and end the room. TableRoom implements it over the game server's
// Room; tests record it.
// Thread safety: main thread only.

#include <string>
#include <vector>

namespace tp::table {

class TableOutput {
 public:
  virtual ~TableOutput() = default;
  // Connection ids of the room's members, in joining order.
  [[nodiscard]] virtual const std::vector<std::string>& members() const = 0;
  virtual void sendTo(const std::string& member, const std::string& json) = 0;
  virtual void sendToAll(const std::string& json) = 0;
  // To every member but `except` (the others' view of one player's move).
  virtual void sendToAllExcept(const std::string& except, const std::string& json) = 0;
  // Ends a membership; the room calls Table::memberLeft back (which ignores a repeat).
  virtual void removeMember(const std::string& member) = 0;
  virtual void setOpen(bool open) = 0;
  // Ends the room once the current call has returned.
  virtual void destroyRoom() = 0;
};

}  // namespace tp::table
