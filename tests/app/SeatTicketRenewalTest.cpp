// The seat ticket of an open master-server session, renewed on the virtual clock against the
// scripted back end: at half of its lifetime, again after a failure with a growing wait, and
// presented by the next registration; never written to the log.

#include "tests/app/AppTestFixture.hpp"
#include "tests/support/PollUntil.hpp"
#include "tests/net/server/StandInServer.hpp"

#include "net/shared/ThreadManager.hpp"

#include <gmock/gmock.h>
#include <spdlog/sinks/ostream_sink.h>
#include <spdlog/spdlog.h>

#include <sstream>

namespace Velmora::test {
namespace {

using ::testing::ElementsAre;

constexpr const char* kSeatTicketPath = "/api/Client/Login/SeatTicket";

std::string ticketAnswer(const std::string& ticket, int expiresIn) {
  return R"({"status":true,"isValidSession":true,"seatTicket":")" + ticket + R"(","expiresIn":)" +
         std::to_string(expiresIn) + "}";
}

class SeatTicketRenewalTest : public AppTest {
 protected:
  SeatTicketRenewalTest() {
    server.on("GET", kLatestVersionPath).never();
    start();
    tester->loadScreen("MainScene");
    spdlog::default_logger()->sinks().push_back(logSink);
    LocalPlayer::setUserId("u-42");
    LocalVariable::seatTicket = "1.1700000600.first";
    LocalVariable::seatTicketExpiresIn = 600;
    manager().ip = "127.0.0.1";
    manager().port = master.port();
  }
  ~SeatTicketRenewalTest() override {
    spdlog::default_logger()->sinks().pop_back();
    for (const char* ticket : {"1.1700000600.first", "1.1700003600.second", "1.1700009000.third"})
      EXPECT_EQ(log.str().find(ticket), std::string::npos) << "a ticket in the log:\n" << log.str();
  }

  GeneralManager& manager() { return *GeneralManager::instance(); }
  [[nodiscard]] std::size_t renewalsAsked() const { return server.requestsTo("POST", kSeatTicketPath).size(); }
  [[nodiscard]] std::size_t linesWith(const std::string& text) const {
    std::size_t count = 0;
    for (std::size_t at = log.str().find(text); at != std::string::npos; at = log.str().find(text, at + 1)) ++count;
    return count;
  }
  // Runs frames until the renewal's answer has been applied (its outcome logged `outcomes`
  // times in all); the clock stands still while it is on its way, so the next wait starts
  // where it went out.
  bool awaitOutcomes(std::size_t outcomes) {
    return tp::test::framesUntil([&] { return linesWith("Seat ticket renew") >= outcomes; }, *tester, headless.http);
  }
  // Checks that nothing is asked until just before `wait` has passed and one renewal just after.
  void expectOneRenewalAfter(double wait) {
    const std::size_t asked = renewalsAsked();
    tester->advance(wait - 1);
    EXPECT_EQ(renewalsAsked(), asked) << "within the " << wait << " s wait";
    tester->advance(1.1);
    ASSERT_TRUE(awaitOutcomes(asked + 1));
    EXPECT_EQ(renewalsAsked(), asked + 1);
  }

  std::ostringstream log;
  std::shared_ptr<spdlog::sinks::ostream_sink_mt> logSink = std::make_shared<spdlog::sinks::ostream_sink_mt>(log);
  Corvane::test::StandInServer master{/*listening=*/false};  // refuses connections until listen()
};

TEST_F(SeatTicketRenewalTest, RenewsAtHalfTheLifetimeAndTriesAgainAfterFailuresWithAGrowingWait) {
  server.on("POST", kSeatTicketPath).reply(500);
  manager().InitCorvane();
  expectOneRenewalAfter(300);  // half of 600 s
  expectOneRenewalAfter(15);   // then after each failure 15 s, 30 s, ...
  expectOneRenewalAfter(30);
  EXPECT_EQ(LocalVariable::seatTicket, "1.1700000600.first") << "a failure keeps the ticket";

  // The next try, 60 s on, succeeds: the new ticket's lifetime sets the next renewal.
  server.on("POST", kSeatTicketPath).reply(200, ticketAnswer("1.1700003600.second", 100));
  expectOneRenewalAfter(60);
  EXPECT_EQ(LocalVariable::seatTicket, "1.1700003600.second");
  expectOneRenewalAfter(50);

  // A session that ends stops renewing.
  manager().ResetCorvane();
  tester->advance(600);
  EXPECT_EQ(renewalsAsked(), 5u) << "none after the session ended";
}

TEST_F(SeatTicketRenewalTest, TheRegistrationAfterARenewalPresentsTheNewTicket) {
  server.on("POST", kSeatTicketPath).reply(200, ticketAnswer("1.1700003600.second", 3600));
  manager().InitCorvane();
  expectOneRenewalAfter(300);

  master.listen();  // the master comes back: the client reconnects and registers
  ASSERT_TRUE(tp::test::pollUntil([&] { return !master.registrations().empty(); },
                                  [&] {
                                    master.serve();
                                    tester->advance(0.1);
                                    (void)Corvane::ThreadManager::WaitForWork(std::chrono::milliseconds(2));
                                  }));
  EXPECT_THAT(master.registrations(), ElementsAre("u-42_1.1700003600.second"));
}

TEST_F(SeatTicketRenewalTest, ATicketOfUnknownLifetimeIsRenewedAtOnceAndThenOnTheAnswersLifetime) {
  LocalVariable::seatTicketExpiresIn = 0;  // it came with the sign-in answer
  server.on("POST", kSeatTicketPath).reply(200, ticketAnswer("1.1700003600.second", 120));
  manager().InitCorvane();
  ASSERT_TRUE(awaitOutcomes(1));
  EXPECT_EQ(renewalsAsked(), 1u);
  EXPECT_EQ(LocalVariable::seatTicket, "1.1700003600.second");
  expectOneRenewalAfter(60);
}

TEST_F(SeatTicketRenewalTest, ASessionWithoutATicketRenewsNothing) {
  LocalVariable::seatTicket.clear();
  manager().InitCorvane();
  tester->advance(3600);
  EXPECT_EQ(renewalsAsked(), 0u);
}

}  // namespace
}  // namespace Velmora::test
