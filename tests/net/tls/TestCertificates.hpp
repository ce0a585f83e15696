#pragma once
// A throw-away PKI for TLS tests, made with the `openssl` command in an owner-only temporary
// folder: a test CA, a server certificate it signed for "localhost" and 127.0.0.1 (with its
// key), and a second CA that signed nothing the server presents.

#include "tests/support/TempFolder.hpp"

#include <string>

namespace Corvane::test {

class TestCertificates {
 public:
  // Throws std::runtime_error when a certificate cannot be made.
  TestCertificates();

  [[nodiscard]] std::string caFile() const { return file("ca.pem"); }
  [[nodiscard]] std::string otherCaFile() const { return file("other-ca.pem"); }
  [[nodiscard]] std::string serverCertificateFile() const { return file("server.pem"); }
  [[nodiscard]] std::string serverKeyFile() const { return file("server.key"); }

 private:
  [[nodiscard]] std::string file(const std::string& name) const { return (folder_.path() / name).string(); }
  void run(const std::string& arguments) const;

  tp::test::TempFolder folder_;
};

}  // namespace Corvane::test
