/*
 * Makes the test certificates by running the openssl command in a temporary folder. The
 * constructor creates two self-signed CAs, then a server key with its signing request, and last
 * signs that request with the first CA. The signing reads files written by the earlier steps, so
 * it has to come last.
 */
#include "tests/net/tls/TestCertificates.hpp"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace Corvane::test {

namespace fs = std::filesystem;

namespace {
// Elliptic-curve keys: made in milliseconds, unlike RSA ones.
constexpr const char* kNewKey = "-newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes";
}  // namespace

TestCertificates::TestCertificates() {
  // Comes before the first key is made, because -nodes leaves the private keys unencrypted on
  // disk.
  fs::permissions(folder_.path(), fs::perms::owner_all, fs::perm_options::replace);
  run(std::string("req -x509 ") + kNewKey + " -days 2 -subj /CN=TestCA -keyout ca.key -out ca.pem");
  run(std::string("req -x509 ") + kNewKey + " -days 2 -subj /CN=OtherCA -keyout other-ca.key -out other-ca.pem");
  // The temporary stream closes at the end of this statement, so the file is complete before
  // openssl reads it.
  std::ofstream(folder_.path() / "server.ext") << "subjectAltName=DNS:localhost,IP:127.0.0.1\n"
                                                  "basicConstraints=CA:FALSE\n"
                                                  "extendedKeyUsage=serverAuth\n";
  run(std::string("req ") + kNewKey + " -subj /CN=localhost -keyout server.key -out server.csr");
  run("x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial -days 2 -extfile server.ext -out server.pem");
}

void TestCertificates::run(const std::string& arguments) const {
  // After the cd, the bare file names in the arguments resolve inside the folder.
  const std::string command = "cd '" + folder_.path().string() + "' && openssl " + arguments + " >openssl.log 2>&1";
  if (std::system(command.c_str()) != 0) {
    throw std::runtime_error("openssl " + arguments + " failed (see " + file("openssl.log") + ")");
  }
}

}  // namespace Corvane::test
