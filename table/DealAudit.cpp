/*
 * Builds the texts behind a deal's fairness record: the commitment hash, the hex form of raw bytes
 * and the UTC time stamp.
 */
#include "table/DealAudit.hpp"

#include <openssl/evp.h>

#include <ctime>
#include <stdexcept>

namespace tp::table {
std::string toHex(const unsigned char* bytes, std::size_t size) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(size * 2);
  for (std::size_t i = 0; i < size; ++i) {
    // High half first, so the byte 0xAF becomes "af".
    out.push_back(kDigits[bytes[i] >> 4]);
    out.push_back(kDigits[bytes[i] & 15]);
  }
  return out;
}

// Room R1, deal 3 and cards AH, 2H hash "tp-deal-v1|R1|3|salt|AH,2H", with the salt's hex in its
// place. Changing a separator or the field order would make commitments already published
// impossible to check. The result is 64 hex digits.
std::string dealCommitment(const std::string& roomId, int gameHistoryId, const std::string& saltHex,
                           const std::vector<std::string>& order) {
  std::string text = "tp-deal-v1|" + roomId + "|" + std::to_string(gameHistoryId) + "|" + saltHex + "|";
  for (std::size_t i = 0; i < order.size(); ++i) {
    if (i > 0) text.push_back(',');
    text += order[i];
  }
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (EVP_Digest(text.data(), text.size(), digest, &length, EVP_sha256(), nullptr) != 1) {
    throw std::runtime_error("SHA-256 failed");
  }
  return toHex(digest, length);
}

std::string utcNow() {
  const std::time_t now = std::time(nullptr);
  std::tm parts{};
  // gmtime_r fills the caller's own struct, so concurrent calls share no buffer.
  gmtime_r(&now, &parts);
  char text[32];
  std::strftime(text, sizeof(text), "%Y-%m-%dT%H:%M:%SZ", &parts);
  return text;
}

}  // namespace tp::table
