#pragma once
// AES helper (256-bit key, 128-bit IV, CBC, PKCS7 padding) over OpenSSL EVP. No path of the
// networking layer calls it and no key is stored; frames on the wire are never encrypted.
// Thread safety: pure functions.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Corvane {

class AES {
 public:
  using Bytes = std::vector<std::uint8_t>;

  // Ciphertext of the UTF-8 text. Throws std::invalid_argument for a key that is not 32
  // bytes or an IV that is not 16, std::runtime_error when OpenSSL fails.
  [[nodiscard]] static Bytes Encrypt(std::string_view plainText, const Bytes& Key, const Bytes& IV);
  // The text back; throws as Encrypt, and std::runtime_error on bad padding.
  [[nodiscard]] static std::string Decrypt(const Bytes& cipherText, const Bytes& Key, const Bytes& IV);
  // Round trip with a fresh random key and IV: logs "Key size => 256", encrypts and
  // decrypts `raw`, returns the empty text (errors are logged, the empty text returned).
  [[nodiscard]] static std::string EncryptAesManaged(std::string_view raw);
};

}  // namespace Corvane
