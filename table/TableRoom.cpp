/*
 * Connects a Table to the game server's room in both directions: the room's events and messages go
 * into the Table, and the Table's output goes back through the room. TableRoomController::GetRoom
 * builds the configuration and picks the money services, but the Table itself is made only in
 * OnRoomCreated, when there is a room to name. The room pointer is valid from OnRoomCreated until
 * OnDestroyRoom; outside that span output calls do nothing. Without a configuration no Table is
 * made, and a sender is told so and removed.
 */
#include "table/TableRoom.hpp"

#include "engine/services/system/CurlHttpClient.hpp"
#include "net/server/Room.hpp"
#include "rummy/net/PrivateCloseRoom.hpp"

#include <spdlog/spdlog.h>

namespace tp::table {
namespace {

// Every message type a table reads; others are dropped.
constexpr const char* kTableMessages[] = {
    "table_info",  "update_player_info", "player_connected", "board_update", "player_left",
    "gameover",    "draw_card",          "drop_card",        "finish_cards", "update_card_group",
    "fold_player", "declare_cards",      "apply_jodi",       "split_reward",
};

}  // namespace

TableRoom::TableRoom(std::optional<TableConfig> config, tp::engine::FrameLoop& loop, RandomSource& random,
                     AuditLog* audit, TableMoney money)
    : config_(std::move(config)), loop_(loop), random_(random), audit_(audit), money_(money) {}

TableRoom::~TableRoom() = default;

// Listeners are registered for a closed table too, because its refusal is sent in answer to a
// member's message.
void TableRoom::OnRoomCreated(Corvane::game_server::Room& room) {
  room_ = &room;
  for (const char* type : kTableMessages) {
    const std::string name = type;
    room.AddPermanentResponseListener(
        name, Corvane::OnServerResponse(this, name, [this, name](const std::string& json) { onMessage(name, json); }));
  }
  room.SetUnhandledListener([](const std::string&, const std::string&) {});
  if (config_) {
    // Only warns; the shorter time still applies. It has to read the configuration here, before
    // the move below empties it.
    if (config_->removePlayerSeconds >= 0 && config_->removePlayerSeconds < config_->settings.reconnectGraceSeconds)
      spdlog::warn(
          "table {}: remove_player_time {} s is below the reconnect grace; a dropped player keeps the seat "
          "only that long",
          room.roomId(), config_->removePlayerSeconds);
    table_ = std::make_unique<Table>(std::move(*config_), room.roomId(), *this, loop_, random_, audit_, money_);
    // A moved-from optional still tests as filled, so it is cleared explicitly.
    config_.reset();  // the table holds the rules from now on
  }
}

void TableRoom::onMessage(const std::string& type, const std::string& json) {
  if (room_ == nullptr) return;
  // The sender is taken from the room's own record, not from the JSON, so a message cannot name
  // another player as its author.
  const std::string sender = room_->MessageSender();
  if (!table_) {
    Velmora::Rummy::PrivateCloseRoom close{};
    close.type = "private_close_room";
    close.msg = "This table is not available.";
    room_->SendDataTo(sender, json::toJson(close));
    room_->LeaveRoom(sender);
    return;
  }
  // Holds this object until receive returns, even if something done during the call releases the
  // last other reference.
  auto keep = shared_from_this();
  (void)table_->receive(sender, type, json, room_->MessageValue());
}

void TableRoom::OnRoomJoined(const std::string& playerId) {
  if (table_) table_->memberJoined(playerId);
}

void TableRoom::OnLeaveRoom(const std::string& playerId) {
  if (table_) table_->memberLeft(playerId);
}

void TableRoom::OnRejoinRoom(const std::string& playerId) {
  if (table_) table_->memberRejoined(playerId);
}

// The table is told while the room pointer is still set, so output it makes during this call still
// goes to the room; clearing the pointer afterwards turns later output into no-ops.
void TableRoom::OnDestroyRoom() {
  if (table_) table_->roomDestroyed();
  room_ = nullptr;
}

const std::vector<std::string>& TableRoom::members() const {
  // The function returns a reference, so the empty list must outlive the call.
  static const std::vector<std::string> kNone;
  return room_ != nullptr ? room_->players() : kNone;
}

void TableRoom::sendTo(const std::string& member, const std::string& json) {
  if (room_ != nullptr) room_->SendDataTo(member, json);
}

void TableRoom::sendToAll(const std::string& json) {
  if (room_ != nullptr) room_->SendDataToAll(json);
}

void TableRoom::sendToAllExcept(const std::string& except, const std::string& json) {
  if (room_ != nullptr) room_->SendDataToAllExcept(except, json);
}

void TableRoom::removeMember(const std::string& member) {
  if (room_ != nullptr) room_->LeaveRoom(member);
}

void TableRoom::setOpen(bool open) {
  if (room_ != nullptr && room_->isOpen() != open) room_->setIsOpen(open);
}

// Repeated requests collapse into one through the flag, which is never reset.
void TableRoom::destroyRoom() {
  if (destroyRequested_) return;
  destroyRequested_ = true;
  // The room (and this object) go away with DestroyRoom: not inside the table's own call.
  std::weak_ptr<TableRoom> weak = weak_from_this();
  // The callback holds a weak pointer because the room may end by another route before the frame
  // does; the locked pointer then keeps this object alive through DestroyRoom.
  loop_.atEndOfFrame([weak] {
    if (auto self = weak.lock(); self && self->room_ != nullptr) self->room_->DestroyRoom();
  });
}

// The audit log takes its path from settings_, since the parameter has been moved from by then;
// this needs settings_ declared before audit_. The services are built in order of dependence:
// client, API, journal, then the Settler that uses the last two.
TableRoomController::TableRoomController(TableSettings settings, tp::engine::FrameLoop& loop)
    : settings_(std::move(settings)), loop_(loop), audit_(settings_.auditLogPath) {
  if (settings_.backendUrl.empty() || settings_.backendServerSecret.empty()) return;
  http_ = std::make_unique<tp::engine::CurlHttpClient>([&loop] { return loop.time().unscaledTime; });
  api_ = std::make_unique<ServerApi>(settings_.backendUrl, settings_.backendServerSecret, *http_,
                                     settings_.backendTimeoutSeconds, settings_.backendTries);
  journal_ = std::make_unique<SettlementJournal>(settings_.settlementJournalPath);
  settler_ = std::make_unique<Settler>(*journal_, *api_, loop_);
  pollHook_ = loop_.addFrameHook([this] { http_->poll(); });
  settler_->resume();
}

TableRoomController::~TableRoomController() {
  // The hook captures this object and uses the HTTP client, so it must go before the members are
  // destroyed. Zero means no hook was added.
  if (pollHook_ != 0) loop_.removeHook(pollHook_);
}

// Never returns null: an unusable or unaffordable configuration yields a closed table. Rooms keep
// references and pointers to this controller's members, so the controller must outlive them.
std::shared_ptr<Corvane::IRoom> TableRoomController::GetRoom(const std::map<std::string, std::string>& parameters) {
  std::string why;
  auto config = tableConfigFor(settings_, parameters, &why);
  if (!config) spdlog::warn("a room asks for a table this server cannot run: {}", why);
  // The Settler exists only when the back end is configured, so its absence marks a server that
  // cannot handle money.
  if (config && config->paid() && !settler_) {
    spdlog::warn("a paid room needs backendUrl and backendServerSecret: closed table");
    config.reset();
  }
  TableMoney money;
  if (config && config->paid()) money = TableMoney{api_.get(), settler_.get()};
  else if (config) money = TableMoney{api_.get(), nullptr};  // free: the profile lookup only
  return std::make_shared<TableRoom>(std::move(config), loop_, random_, &audit_, money);
}

}  // namespace tp::table
