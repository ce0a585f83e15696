#pragma once
// The bundle of one open table: every component of the table reaches its siblings through
// it, and every message of the table leaves through `send`. The screen fills it when it
// builds the table; the table's panels of results, history, menu and deposit hook in
// through the events below.
// Thread safety: main thread only.

#include "engine/core/Event.hpp"
#include "engine/scene/Component.hpp"
#include "engine/scene/Ref.hpp"
#include "net/client/Room.hpp"
#include "net/shared/ServerExtensions.hpp"
#include "rummy/net/CardHistory.hpp"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Velmora {
class DialogBoxController;
class GameFX;
class SoundsManager;
}  // namespace Velmora

namespace Velmora::Rummy {

class MultiplayerSceneManager;
class MultiplayeScenetable;

struct RoomManager final : tp::engine::Component {
  using Send = std::function<void(const std::string& json)>;

  tp::engine::Ref<MultiplayerSceneManager> manager;
  tp::engine::Ref<MultiplayeScenetable> table;
  tp::engine::Ref<SoundsManager> soundsManager;
  tp::engine::Ref<GameFX> gameFX;
  tp::engine::Ref<tp::engine::GameObject> FxParent;  // where this table's dialogs and toasts go
  std::shared_ptr<Corvane::Room> roomRef;            // listeners; the room id
  Send send;                                         // one table message to the table server (TCP)

  // Seams for the panels that live beside the table (results, card history, menu, info,
  // objectives, several tables). Each is raised on the main thread as the session sees it.
  tp::engine::Event<const std::string&> onResult;  // raw "update_result" text
  tp::engine::Event<const ServerResponses::CardHistory&> onCardHistory;
  tp::engine::Event<const std::vector<std::string>&, const std::vector<std::string>&> onInfo;  // keys, values
  tp::engine::Event<bool> onObjectives;                                                        // shown (true) or hidden
  tp::engine::Event<> onResetPanels;  // a new game: card history, menu and info panels back to rest
  tp::engine::Event<> onCloseTable;   // close this table (the last one returns to the main screen)
  // The back key's panels, asked in order after the open dialogs and before the result panel
  // (deposit, menu, information, card history): each hides its panel and answers true when
  // it was shown, else answers false.
  std::vector<std::function<bool()>> backKeyPanels;

  tp::engine::Event<bool, bool, bool> onObjectiveState;  // pure sequence, second sequence, zero points

  // Registers `method` of `owner` for one message type on the table's room; the call is
  // dropped once the owner is gone.
  template <class T>
  void listen(T& owner, const char* type, void (T::*method)(const std::string&)) {
    if (!roomRef) return;
    tp::engine::Ref<T> ref(&owner);
    roomRef->AddResponseListener(type, Corvane::OnServerResponse(&owner, type, [ref, method](const std::string& json) {
                                   if (T* alive = ref.get()) (alive->*method)(json);
                                 }));
  }

  // The newest dialog open under this table (one still shrinking away included: it takes the
  // taps until it is gone), or none. `closing` tells which of the two it is.
  [[nodiscard]] DialogBoxController* openDialog(bool* closing = nullptr) const;

  template <class Record>
  void sendRecord(const Record& record) const {
    if (send) send(Corvane::ServerExtensions::ToJson(record));
  }
};

}  // namespace Velmora::Rummy
