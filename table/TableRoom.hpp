#pragma once
// The table as the game server hosts it: one TableRoom per room, over the room handle the
// server gives it. It registers one listener per table message, passes each to its Table
// with the sender the server registered, and sends the table's messages through the room.
// A room whose parameters name no playable table answers every member once with
// "This table is not available." and lets it go.
// Thread safety: main thread only.

#include "table/AuditLog.hpp"
#include "table/RandomSource.hpp"
#include "table/ServerApi.hpp"
#include "table/SettlementJournal.hpp"
#include "table/Settler.hpp"
#include "table/Table.hpp"
#include "table/TableSettings.hpp"
#include "table/TableOutput.hpp"

#include "net/server/IRoom.hpp"
#include "net/server/IRoomController.hpp"

#include <memory>

namespace tp::table {

class TableRoom final : public Corvane::IRoom, public TableOutput, public std::enable_shared_from_this<TableRoom> {
 public:
  // `config` empty: the closed table. `loop` is the game server's frame loop.
  TableRoom(std::optional<TableConfig> config, tp::engine::FrameLoop& loop, RandomSource& random, AuditLog* audit,
            TableMoney money);
  ~TableRoom() override;

  void OnRoomCreated(Corvane::game_server::Room& room) override;
  void OnRoomJoined(const std::string& playerId) override;
  void OnLeaveRoom(const std::string& playerId) override;
  void OnRejoinRoom(const std::string& playerId) override;
  void OnDestroyRoom() override;
  std::vector<std::shared_ptr<Corvane::RoomSyncTarget>> GetSyncObjects() override { return {}; }

  [[nodiscard]] const std::vector<std::string>& members() const override;
  void sendTo(const std::string& member, const std::string& json) override;
  void sendToAll(const std::string& json) override;
  void sendToAllExcept(const std::string& except, const std::string& json) override;
  void removeMember(const std::string& member) override;
  void setOpen(bool open) override;
  void destroyRoom() override;

 private:
  void onMessage(const std::string& type, const std::string& json);

  std::optional<TableConfig> config_;  // until the room is created and the table made from it
  tp::engine::FrameLoop& loop_;
  RandomSource& random_;
  AuditLog* audit_;
  TableMoney money_;
  Corvane::game_server::Room* room_ = nullptr;
  std::unique_ptr<Table> table_;
  bool destroyRequested_ = false;
};

// Gives every new room its TableRoom, with the server's table settings over the room's data.
// With backendUrl and backendServerSecret it also runs the back-end client (polled once a
// frame), the settlement journal and its Settler, which resumes pending settlements at once;
// without them paid rooms are closed tables.
class TableRoomController final : public Corvane::IRoomController {
 public:
  // Throws std::runtime_error when the settlement journal cannot be opened.
  TableRoomController(TableSettings settings, tp::engine::FrameLoop& loop);
  ~TableRoomController() override;
  std::shared_ptr<Corvane::IRoom> GetRoom(const std::map<std::string, std::string>& parameters) override;

 private:
  TableSettings settings_;
  tp::engine::FrameLoop& loop_;
  SystemRandomSource random_;
  AuditLog audit_;
  std::unique_ptr<tp::engine::HttpClient> http_;
  std::unique_ptr<ServerApi> api_;
  std::unique_ptr<SettlementJournal> journal_;
  std::unique_ptr<Settler> settler_;
  tp::engine::FrameLoop::HookId pollHook_ = 0;
};

}  // namespace tp::table
