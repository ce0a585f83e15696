/*
 * Builds the OpenSSL contexts for client and server streams and covers the steps around a client's
 * handshake. A context carries protocol limits, certificates and trust; expectHostName sets the
 * name to check on one connection before its handshake, and handshakeFailureText explains a
 * failure afterwards. Setup problems in a context are thrown as runtime_error.
 */
#include "net/shared/detail/TlsContext.hpp"

#include <boost/asio/ip/address.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/asio/ssl/error.hpp>

#include <openssl/ssl.h>
#include <openssl/x509_vfy.h>

#include <functional>
#include <stdexcept>

namespace Corvane::detail {

namespace ssl = boost::asio::ssl;

namespace {

// Rules out everything below TLS 1.2; single_dh_use makes a fresh key for each Diffie-Hellman
// exchange.
constexpr long kContextOptions = ssl::context::default_workarounds | ssl::context::no_sslv2 | ssl::context::no_sslv3 |
                                 ssl::context::no_tlsv1 | ssl::context::no_tlsv1_1 | ssl::context::single_dh_use;

void load(const std::string& what, const std::string& file, const std::function<void(boost::system::error_code&)>& f) {
  if (file.empty()) throw std::runtime_error("TLS is on but no " + what + " is set");
  boost::system::error_code ec;
  f(ec);
  if (ec) throw std::runtime_error("cannot use the TLS " + what + " '" + file + "': " + ec.message());
}

}  // namespace

std::shared_ptr<ssl::context> makeClientTlsContext(const TlsSettings& settings) {
  auto context = std::make_shared<ssl::context>(ssl::context::tls_client);
  context->set_options(kContextOptions);
  // An OpenSSL client does not enforce verification by default; without this the handshake would
  // go through with any certificate.
  context->set_verify_mode(ssl::verify_peer);
  if (settings.caFile.empty()) {
    context->set_default_verify_paths();
  } else {
    load("CA file", settings.caFile,
         [&](boost::system::error_code& ec) { context->load_verify_file(settings.caFile, ec); });
  }
  return context;
}

std::shared_ptr<ssl::context> makeServerTlsContext(const TlsSettings& settings) {
  auto context = std::make_shared<ssl::context>(ssl::context::tls_server);
  context->set_options(kContextOptions);
  load("certificate file", settings.certificateFile,
       [&](boost::system::error_code& ec) { context->use_certificate_chain_file(settings.certificateFile, ec); });
  load("private key file", settings.privateKeyFile, [&](boost::system::error_code& ec) {
    context->use_private_key_file(settings.privateKeyFile, ssl::context::pem, ec);
  });
  // Needs both files loaded, hence last: a mismatched pair fails at setup and not at the first
  // handshake.
  if (SSL_CTX_check_private_key(context->native_handle()) != 1) {
    throw std::runtime_error("the TLS private key '" + settings.privateKeyFile +
                             "' does not belong to the certificate '" + settings.certificateFile + "'");
  }
  return context;
}

bool expectHostName(SSL* ssl, const std::string& hostName) {
  X509_VERIFY_PARAM* param = SSL_get0_param(ssl);
  boost::system::error_code notAddress;
  boost::asio::ip::make_address(hostName, notAddress);
  // An IP literal is matched against the certificate's IP entries, and no server name is sent for
  // it because that extension carries DNS names only.
  if (!notAddress) return X509_VERIFY_PARAM_set1_ip_asc(param, hostName.c_str()) == 1;
  // Refuses a wildcard that is only part of a label, such as f*.example.com; a whole-label * can
  // still match.
  X509_VERIFY_PARAM_set_hostflags(param, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
  return SSL_set_tlsext_host_name(ssl, hostName.c_str()) == 1 &&
         X509_VERIFY_PARAM_set1_host(param, hostName.c_str(), 0) == 1;
}

std::string handshakeFailureText(SSL* ssl, const std::string& hostName, const boost::system::error_code& ec) {
  const long verdict = SSL_get_verify_result(ssl);
  // Tested first, as these two codes would also pass the general check below and the message would
  // lose the host name.
  if (verdict == X509_V_ERR_HOSTNAME_MISMATCH || verdict == X509_V_ERR_IP_ADDRESS_MISMATCH) {
    return "TLS handshake refused: the server's certificate is not for '" + hostName + "'";
  }
  if (verdict != X509_V_OK) {
    return std::string("TLS handshake refused: the server's certificate is not trusted (") +
           X509_verify_cert_error_string(verdict) + ")";
  }
  // No verification error was recorded, so the stream's own error has to tell the cause.
  return "TLS handshake failed: " + ec.message();
}

}  // namespace Corvane::detail
