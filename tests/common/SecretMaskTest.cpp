/*
 * Checks that secrets are replaced in log text, first by calling maskSecrets on sample lines and
 * then through a real spdlog logger whose sink is wrapped by maskingSink.
 */
#include "common/log/Logging.hpp"
#include "common/log/SecretMask.hpp"

#include <gtest/gtest.h>
#include <spdlog/sinks/ostream_sink.h>
#include <spdlog/spdlog.h>

#include <sstream>

namespace {

using tp::log::maskSecrets;

TEST(SecretMask, HidesSecretValuesAtAnyDepth) {
  struct Case {
    const char* in;
    const char* out;
  };
  // The key decides, not the value: tokenCount and a message reading "token" stay. An escaped
  // quote does not end a value, a bare number becomes bare stars, null is kept, and a value cut
  // off before its closing quote is still hidden. The mobile's eight hidden digits become six
  // stars, so the stars do not tell its length.
  const Case cases[] = {
      {R"({"token":"abc","name":"x"})", R"({"token":"***","name":"x"})"},
      {R"({"userId":"7","seatTicket":"1.99.ab.cd"})", R"({"userId":"7","seatTicket":"***"})"},
      {R"({"data":{"playerToken" : "p\"q","list":[{"_authToken":"z"}]}})",
       R"({"data":{"playerToken" : "***","list":[{"_authToken":"***"}]}})"},
      {R"({"OTP":1234,"otp":null,"Password":"pw"})", R"({"OTP":***,"otp":null,"Password":"***"})"},
      {R"({"tokenCount":3,"message":"token"})", R"({"tokenCount":3,"message":"token"})"},
      {"Authorization: Bearer eyJ.abc.def userId: 7", "Authorization: Bearer *** userId: 7"},
      {R"({"Authorization":"Bearer abc"})", R"({"Authorization":"Bearer ***"})"},
      {"no secrets here", "no secrets here"},
      {R"({"token":"unterminated)", R"({"token":"***")"},
      // A player's details as the wallet reads them: the account number hidden, the mobile to its last four.
      {R"({"mobile":"919876543210","accountNumber":"1234567890","ifscCode":"HDFC0001234","Mobile":""})",
       R"({"mobile":"******3210","accountNumber":"***","ifscCode":"HDFC0001234","Mobile":""})"},
  };
  for (const auto& c : cases) EXPECT_EQ(maskSecrets(c.in), c.out) << c.in;
}

TEST(SecretMask, EveryLoggerLineIsMasked) {
  std::ostringstream captured;
  auto sink = tp::log::maskingSink(std::make_shared<spdlog::sinks::ostream_sink_mt>(captured));
  spdlog::logger logger("t", sink);
  // "%v" prints the message alone, with no time or level, so the whole line can be compared.
  logger.set_pattern("%v");
  logger.info("API :: Received Data {}", R"({"status":true,"token":"secret-value"})");
  EXPECT_EQ(captured.str(), "API :: Received Data {\"status\":true,\"token\":\"***\"}\n");
}

}  // namespace
