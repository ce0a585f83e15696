/*
 * Runs fixed keys and IVs through Encrypt and Decrypt and compares the bytes, the recovered text
 * and the exception types. The keys and IVs are counted sequences, so a failure repeats exactly.
 * The managed round trip is watched through NetLog, whose subscribers and state are shared, so
 * that test resets it before and after.
 */
#include "net/shared/AES.hpp"
#include "net/shared/NetLog.hpp"

#include <gtest/gtest.h>

#include <numeric>
#include <stdexcept>
#include <string>
#include <vector>

namespace Corvane {
namespace {

AES::Bytes counting(std::size_t n, std::uint8_t first, int step) {
  AES::Bytes out(n);
  for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<std::uint8_t>(first + step * static_cast<int>(i));
  return out;
}

TEST(AES, EncryptsUtf8TextAsAes256CbcWithPkcs7Padding) {
  const AES::Bytes key = counting(32, 0, 1);
  const AES::Bytes iv = counting(16, 15, -1);
  const std::string text = "Jodi \xE2\x82\xB9 table";
  // The text is 14 UTF-8 bytes, as the rupee sign takes three, so the padding adds two bytes and
  // the result is a single 16-byte block.
  const AES::Bytes cipher = AES::Encrypt(text, key, iv);
  // The same bytes as an independent AES-256-CBC tool gives for this key, IV and text.
  EXPECT_EQ(cipher, (AES::Bytes{0xe8, 0xeb, 0x8d, 0x2f, 0x02, 0x26, 0x5b, 0xc4, 0x77, 0x95, 0x6b, 0x35, 0x79, 0x0e,
                                0x62, 0x6a}));
  EXPECT_EQ(AES::Decrypt(cipher, key, iv), text);
}

TEST(AES, RefusesWrongKeySizesAndBadCiphertext) {
  const AES::Bytes key = counting(32, 0, 1);
  const AES::Bytes iv = counting(16, 0, 1);
  EXPECT_THROW((void)AES::Encrypt("x", counting(16, 0, 1), iv), std::invalid_argument);
  EXPECT_THROW((void)AES::Encrypt("x", key, counting(8, 0, 1)), std::invalid_argument);
  // CBC ciphertext comes in whole 16-byte blocks, so 15 bytes are refused before there is any text
  // to return.
  EXPECT_THROW((void)AES::Decrypt(counting(15, 1, 1), key, iv), std::runtime_error);
}

TEST(AES, ManagedRoundTripLogsTheKeySizeAndReturnsEmptyText) {
  NetLog::reset();
  std::vector<std::string> lines;
  NetLog::subscribe([&](NetLog::Level, const std::string& line) { lines.push_back(line); });
  EXPECT_EQ(AES::EncryptAesManaged("hello"), "");
  EXPECT_EQ(lines, (std::vector<std::string>{"Key size => 256"}));
  NetLog::reset();
}

}  // namespace
}  // namespace Corvane
