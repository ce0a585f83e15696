/*
 * Turns text into AES-256-CBC ciphertext and back through one routine that takes the direction as
 * a flag. Encrypt and Decrypt only adapt argument and result types around it, so size checks,
 * padding and error handling are shared by both. Keys and IVs come from the caller, except in the
 * round trip, which draws its own and discards them.
 */
#include "net/shared/AES.hpp"

#include "net/shared/NetLog.hpp"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <memory>
#include <stdexcept>

namespace Corvane {

namespace {

constexpr std::size_t kKeyBytes = 32;
constexpr std::size_t kIvBytes = 16;

using Context = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

void checkSizes(const AES::Bytes& key, const AES::Bytes& iv) {
  if (key.size() != kKeyBytes) throw std::invalid_argument("AES key must be 32 bytes");
  if (iv.size() != kIvBytes) throw std::invalid_argument("AES IV must be 16 bytes");
}

AES::Bytes run(bool encrypt, const std::uint8_t* in, std::size_t size, const AES::Bytes& key, const AES::Bytes& iv) {
  checkSizes(key, iv);
  Context ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
  if (!ctx || EVP_CipherInit_ex(ctx.get(), EVP_aes_256_cbc(), nullptr, key.data(), iv.data(), encrypt ? 1 : 0) != 1)
    throw std::runtime_error("AES set-up failed");
  // Padding adds 1 to 16 bytes, so one spare block is the most the output can need: 5 bytes of
  // text become 16, and 16 bytes become 32. The surplus is cut off once both written lengths are
  // known.
  AES::Bytes out(size + kIvBytes);
  int written = 0;
  if (EVP_CipherUpdate(ctx.get(), out.data(), &written, in, static_cast<int>(size)) != 1)
    throw std::runtime_error("AES failed");
  int last = 0;
  // When decrypting, the last block is held back until this call, because its padding has to be
  // checked and stripped first.
  if (EVP_CipherFinal_ex(ctx.get(), out.data() + written, &last) != 1)
    throw std::runtime_error(encrypt ? "AES failed" : "AES padding is not valid");
  out.resize(static_cast<std::size_t>(written + last));
  return out;
}

}  // namespace

AES::Bytes AES::Encrypt(std::string_view plainText, const Bytes& Key, const Bytes& IV) {
  return run(true, reinterpret_cast<const std::uint8_t*>(plainText.data()), plainText.size(), Key, IV);
}

std::string AES::Decrypt(const Bytes& cipherText, const Bytes& Key, const Bytes& IV) {
  const Bytes plain = run(false, cipherText.data(), cipherText.size(), Key, IV);
  return std::string(plain.begin(), plain.end());
}

std::string AES::EncryptAesManaged(std::string_view raw) {
  try {
    Bytes key(kKeyBytes);
    Bytes iv(kIvBytes);
    if (RAND_bytes(key.data(), static_cast<int>(key.size())) != 1 ||
        RAND_bytes(iv.data(), static_cast<int>(iv.size())) != 1)
      throw std::runtime_error("no random bytes for the AES key");
    NetLog::Log("Key size => " + std::to_string(key.size() * 8));
    const Bytes encrypted = Encrypt(raw, key, iv);
    const std::string decrypted = Decrypt(encrypted, key, iv);
    if (decrypted != raw) throw std::runtime_error("AES round trip changed the text");
  } catch (const std::exception& e) {
    NetLog::Error(e.what());
  }
  return {};
}

}  // namespace Corvane
