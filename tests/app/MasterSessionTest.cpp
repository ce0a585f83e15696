// The master-server session of the application controller: one connection per sign-in, the
// timed room search, the hop to the bridge on a join from the lobby, and a search that a lost
// connection ends with the could-not-connect message.

#include "tests/app/AppTestFixture.hpp"
#include "tests/support/PollUntil.hpp"

#include "net/client/GameRooms.hpp"
#include "net/client/Room.hpp"
#include "net/shared/ThreadManager.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace Velmora::test {
namespace {

// A loopback listener that only counts the connections made to it.
class CountingListener {
 public:
  // The port in address is left at zero, so the system picks a free one and getsockname reads it
  // back; a fixed number could already be taken on the machine running the tests.
  CountingListener() {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    // The three calls run in this order and stop at the first failure. ADD_FAILURE records it
    // without leaving the constructor, so the test goes on with port 0.
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 || ::listen(fd_, 8) != 0 ||
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      ADD_FAILURE() << "cannot listen on loopback";
    }
    port_ = ntohs(address.sin_port);
  }
  // Accepted sockets stay open until here. Closing them earlier would look to the client like a
  // lost connection and could change the number of connects being counted.
  ~CountingListener() {
    for (int fd : accepted_) ::close(fd);
    ::close(fd_);
  }
  // A copy would hold the same descriptors, and both destructors would close them.
  CountingListener(const CountingListener&) = delete;
  CountingListener& operator=(const CountingListener&) = delete;

  [[nodiscard]] int port() const { return port_; }
  // Takes every connection waiting now; returns how many were taken in all.
  std::size_t acceptWaiting() {
    pollfd entry{fd_, POLLIN, 0};
    // The zero timeout makes poll return at once, and accept is reached only when a connection is
    // waiting, so the loop never blocks the test.
    while (::poll(&entry, 1, 0) > 0 && (entry.revents & POLLIN) != 0)
      accepted_.push_back(::accept(fd_, nullptr, nullptr));
    return accepted_.size();
  }

 private:
  int fd_ = -1;
  int port_ = 0;
  // Entries are never removed, so the size is the total since construction, not the number waiting
  // now.
  std::vector<int> accepted_;
};

class MasterSessionTest : public AppTest {
 protected:
  // The version check stays unanswered, so the start-up flow cannot change the screen while a test
  // is looking at it.
  MasterSessionTest() {
    server.on("GET", kLatestVersionPath).never();
    start();
    tester->loadScreen("MainScene");
  }

  GeneralManager& manager() { return *GeneralManager::instance(); }
  // The caller raises the flag before the coroutine starts; the tests then check that each way of
  // ending the search lowers it again.
  void startSearch() {
    LocalVariable::isFindingRoom = true;
    manager().StartCoroutine(manager().FindRoom({{"room_id", "7"}, {"entry_fee", "10"}}, 2, 6, 30, 60));
  }
  static std::shared_ptr<Corvane::Room> someRoom() {
    return std::make_shared<Corvane::Room>("R-1", std::map<std::string, std::string>{}, std::vector<std::string>{});
  }
  bool loading() { return GeneralFX::instance()->isLoadingOpen(); }
};

TEST_F(MasterSessionTest, SearchWithoutAnswerEndsAfterFiveSecondsWithoutAMessage) {
  startSearch();
  // No frame has run yet, so the coroutine stores its parameters within StartCoroutine itself,
  // before its first wait.
  EXPECT_EQ(LocalVariable::RoomParameters.at("room_id"), "7");
  EXPECT_TRUE(loading());
  // The two steps straddle the limit: at 4.9 s the search still runs, at 5.1 s it has ended.
  tester->advance(4.9);
  EXPECT_TRUE(LocalVariable::isFindingRoom);
  EXPECT_TRUE(loading());
  tester->advance(0.2);
  EXPECT_FALSE(LocalVariable::isFindingRoom);
  EXPECT_FALSE(loading());
  EXPECT_TRUE(dialogs().empty());
  EXPECT_EQ(activeScreen(), "MainScene");
}

TEST_F(MasterSessionTest, RoomJoinedFromTheLobbyOpensTheBridgeAndEndsTheSearch) {
  startSearch();
  tester->advance(1.0);
  // The event is raised by hand, with no server involved. The screen change shows after the next
  // frame, hence the frame before the checks.
  Corvane::GameRooms::raiseRoomJoined(someRoom());
  tester->frames(1);
  EXPECT_EQ(activeScreen(), "BridgeScene");
  EXPECT_FALSE(LocalVariable::isFindingRoom);
  EXPECT_FALSE(loading());
  EXPECT_EQ(manager().routineCount(), 0u);  // the search's wait went with it
}

TEST_F(MasterSessionTest, RoomJoinedWhileATableShowsDoesNotReloadTheBridge) {
  tester->loadScreen("GameScene");
  Corvane::GameRooms::raiseRoomJoined(someRoom());
  tester->frames(2);
  EXPECT_EQ(activeScreen(), "GameScene");
}

TEST_F(MasterSessionTest, LostConnectionEndsARunningSearchWithTheMessage) {
  Corvane::Client::raiseDisconnected(true);  // no search: nothing to say
  tester->frames(1);
  EXPECT_TRUE(dialogs().empty());

  startSearch();
  tester->advance(1.0);
  Corvane::Client::raiseDisconnected(true);
  tester->frames(1);
  EXPECT_FALSE(LocalVariable::isFindingRoom);
  EXPECT_FALSE(loading());
  // The ASSERT on the size guards the index below, which would be undefined on an empty list.
  auto open = dialogs();
  ASSERT_EQ(open.size(), 1u);
  EXPECT_EQ(textOf(*open[0], "Box/Message"), "Could not connect to Server.\nPlease try again later.");

  // A new search started after the loss is not cut short by the old one's wait.
  startSearch();
  // The first search was lost about 1 s in, so its 5 s wait would have run out some 4 s into this
  // one. Still searching at 4.5 s shows that wait is gone; 5.1 s then passes the new search's own
  // limit.
  tester->advance(4.5);
  EXPECT_TRUE(LocalVariable::isFindingRoom);
  tester->advance(0.6);
  EXPECT_FALSE(LocalVariable::isFindingRoom);
}

TEST_F(MasterSessionTest, OneConnectionPerSignInAndANewOneAfterAReset) {
  CountingListener master;
  // Address and port must be set before InitCorvane, which connects to them.
  manager().ip = "127.0.0.1";
  manager().port = master.port();
  LocalPlayer::setUserId("u-42");
  // Returns the running total, so a later call that finds nothing new gives the same number again.
  auto connectionsAfter = [&](double seconds) {
    tp::test::pollUntil([&] { return master.acceptWaiting() > 0; },
                        [&] { (void)Corvane::ThreadManager::WaitForWork(std::chrono::milliseconds(2)); }, seconds);
    tester->frames(1);
    return master.acceptWaiting();
  };

  // The second call must find the session already begun and open nothing more.
  manager().InitCorvane();
  manager().InitCorvane();
  EXPECT_TRUE(manager().corvaneFlag());
  EXPECT_EQ(connectionsAfter(5.0), 1u);
  EXPECT_EQ(connectionsAfter(0.2), 1u);

  manager().ResetCorvane();
  EXPECT_FALSE(manager().corvaneFlag());
  manager().InitCorvane();
  // One connection is already counted, so a wait for more than zero would end at once; this one
  // waits for the total to reach two.
  tp::test::pollUntil([&] { return master.acceptWaiting() >= 2; },
                      [&] { (void)Corvane::ThreadManager::WaitForWork(std::chrono::milliseconds(2)); }, 5.0);
  EXPECT_EQ(master.acceptWaiting(), 2u);
}

}  // namespace
}  // namespace Velmora::test
