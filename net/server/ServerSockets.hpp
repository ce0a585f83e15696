#pragma once
// The state of the socket server (process-wide, static): client slots, the registration
// map, the frame handlers, the listeners and the ghost scan. Server is its facade.
// Thread safety: main thread only. Socket workers never touch this state: accepts,
// datagrams and WebSocket opens are posted to the main thread, where slots are allocated.

#include "net/server/ServerOptions.hpp"
#include "net/shared/ConnectionProtocols.hpp"
#include "net/shared/Packet.hpp"

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace tp::engine {
class FrameLoop;
class RoutineScheduler;
class RoutineOwner;
}  // namespace tp::engine

namespace Corvane {

class ClientInstance;
namespace detail {
class DatagramSeats;
class DatagramSocket;
class FrameChannel;
struct ChannelLimits;
}  // namespace detail

class ServerSockets {
 public:
  using PacketHandler = std::function<void(std::int32_t fromClient, Packet& packet)>;

  // Prepares slots 1.._maxPlayers and the handler table, opens the listeners (port 0 picks
  // a free port, see Port()) and raises onServerStarted. Throws std::runtime_error when a
  // listener cannot be opened.
  static void Start(int _maxPlayers, int _port, const std::string& idPrefix, const ServerOptions& options);
  // Stops the listeners, drops every slot and registration; safe when not started.
  static void CloseServer();

  // Layer message (kind 4) to a registered client / to every registered client.
  static void SendDataTo(const std::string& PlayerID, const std::string& Data, ConnectionProtocols protocol);
  static void SendDataToAll(const std::string& Data, ConnectionProtocols protocol);
  // assign_ID (kind 3) with slot SocID to a registered client.
  static void SendServerID(const std::string& PlayerID, std::int32_t SocID, ConnectionProtocols protocol);

  [[nodiscard]] static std::shared_ptr<ClientInstance> GetPlayerSocket(const std::string& ID);
  [[nodiscard]] static std::vector<std::string> GetAllplayrIDs();
  // Registration, step by step as the handshake and the UDP hello reach it.
  static void OnSocketADDED(std::int32_t socId, std::string ID, ConnectionProtocols Protocol);
  static void RemoveSocket(const std::string& ID);
  // Removes ID only while it is registered to `owner` (a replaced instance never removes
  // its successor's registration).
  static void RemoveSocket(const std::string& ID, const ClientInstance* owner);
  // The lowest empty or disposed slot, else a new one; a few occupied slots get the cheap
  // ghost check on the way (see findSlot).
  [[nodiscard]] static std::int32_t GetEmptySocketSlotIndex();
  // The slot's instance was disposed (ClientInstance::Disconnect): the slot may be reused.
  static void slotDisposed(std::int32_t slot);

  [[nodiscard]] static std::shared_ptr<ClientInstance> client(std::int32_t slot);
  [[nodiscard]] static std::size_t slotCount();
  [[nodiscard]] static std::size_t registeredCount();
  // Routes one frame body of a slot by its kind (main thread); `overDatagram` when it came over UDP.
  static void route(std::int32_t fromClient, Packet& packet, bool overDatagram = false);
  // The connection id registered for the slot whose frame is being handled (empty outside).
  [[nodiscard]] static const std::string& currentSender();
  // Whether that slot presented the link secret in its handshake (a master server's link) and
  // the frame came over its stream: link traffic over UDP is never taken.
  [[nodiscard]] static bool currentSenderIsMasterLink();
  // Whether `proof` (the handshake text after its first "_") is the configured link secret;
  // never true when none is configured. Compared in constant time.
  [[nodiscard]] static bool isLinkSecret(const std::string& proof);
  // How `proof` (the handshake text after its first "_") checks as a seat ticket for
  // userId: malformed when there is none or the server has no ticket key.
  [[nodiscard]] static tp::tickets::TicketCheck checkSeatTicket(const std::string& userId, const std::string& proof);
  // Whether a player registration without a valid seat ticket is refused.
  [[nodiscard]] static bool requireTickets();
  // Counts one refusal of outside input (a connection past a cap, a hello without its key...)
  // in the rate-limited refusal line; `what` names it for the operator.
  static void noteRefused(const std::string& what);
  // The slot registered or went: it no longer counts against the caps on unregistered ones.
  static void settlePending(const ClientInstance& instance);
  [[nodiscard]] static std::uint64_t refusedCount();
  // Whether a frame of one of this server's own client slots is being handled right now.
  [[nodiscard]] static bool isHandlingFrame();
  // A new tag naming one channel in its reports.
  [[nodiscard]] static std::uint64_t nextChannelTag();

  // Takes the next turn of a ping that is due now and returns how many seconds it waits
  // for it (0: it goes now). Pings are paced at four times the rate the registered clients
  // need (at least 4000 a second, bursts of 5 ms worth): pings that fell due together
  // (clients that registered in one batch) leave spread out, and frames received meanwhile
  // are relayed in between rather than behind the whole burst.
  [[nodiscard]] static double takePingTurn();

  // Whether socket work runs on the main thread (workerThreads 0): the loop that drives the
  // server then calls runSocketWork instead of waiting for a worker's wake.
  [[nodiscard]] static bool socketsOnMainThread();
  // Main thread, sockets on the main thread: waits until socket work is ready or `until`
  // passes and runs it; true when any ran (its frames then wait in the queue for the drain).
  static bool runSocketWork(std::chrono::steady_clock::time_point until);
  // The same for the stream connections that are ready now, without waiting; whether any was.
  static bool runReadySocketWork();

  // Wakes the main thread's loop after work was queued for it (ThreadManager), whether it
  // waits for a worker's wake or in its own sockets. Main thread; the function it returns
  // may be called from any thread until the server closes.
  [[nodiscard]] static std::function<void()> mainWaker();

  // The full ghost scan when ScanTimeSpan has passed since LastScanTime; true when it ran.
  static bool ScanIfDue();

  [[nodiscard]] static int MaxPlayers();
  [[nodiscard]] static int Port();
  [[nodiscard]] static bool isServerRunning();
  [[nodiscard]] static const std::string& IdPrefix();
  [[nodiscard]] static std::int32_t ServerIDCnt();
  [[nodiscard]] static double LastScanTime();
  [[nodiscard]] static double ScanTimeSpan();
  [[nodiscard]] static double now();       // engine clock seconds
  [[nodiscard]] static double frameNow();  // the same, as the current frame began
  [[nodiscard]] static bool traceMessages();
  [[nodiscard]] static tp::engine::FrameLoop& loop();
  [[nodiscard]] static tp::engine::RoutineOwner& routineOwner();
  [[nodiscard]] static std::shared_ptr<detail::DatagramSocket> udpListener();
  // The seated players' direct path on the datagram socket (null without UDP or room loops).
  [[nodiscard]] static std::shared_ptr<detail::DatagramSeats> datagramSeats();
  [[nodiscard]] static const std::map<std::int32_t, PacketHandler>& packetHandlers();

  static void reset();

 private:
  friend class WebTcpClientInstance;
  static void acceptStream(const std::shared_ptr<detail::FrameChannel>& channel);
  // Whether a new connection may wait for its registration (the caps on unregistered
  // connections and on slots in use); a refused one is closed and counted.
  static bool admit(detail::FrameChannel& channel);
  // The new slot counts as unregistered until it registers, for the registration time limit.
  static void awaitRegistration(const std::shared_ptr<ClientInstance>& instance);
  static void onDatagram(const std::string& source, std::vector<std::uint8_t>& datagram);
  // How many slots each accept's ghost sweep looks at: a fixed cost per accept, and a burst
  // of accepts half as long as the slot table has looked at every slot.
  static constexpr std::size_t kGhostChecksPerAccept = 2;
  // The slot for a new connection (lowest free first, else appended). Unless the full scan
  // just ran (`scanned`), it first sweeps kGhostChecksPerAccept slots on from where the last
  // sweep stopped with the cheap ghost check, so that the slots of dead instances come free
  // while connections arrive, between the full scans.
  static std::int32_t findSlot(bool scanned);
  static void sweepForGhosts(std::size_t slots);
  static void setClient(std::int32_t slot, std::shared_ptr<ClientInstance> instance);
  // The next counter id ("<prefix><n>") no one is registered under, for a "needID" arrival.
  static std::string generatedConnectionId();
  // Registers the slot under ID and tells it: the serverid message, then assign_ID.
  static void registerSlot(const std::shared_ptr<ClientInstance>& instance, const std::string& ID,
                           ConnectionProtocols Protocol);
};

}  // namespace Corvane
