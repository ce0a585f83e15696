#pragma once
// The OpenSSL contexts of the stream transports, and the one line a refused handshake is
// reported with. For the transport .cpp files (they hold the streams); the contexts load
// their files once and are shared by every connection made with them.
// Thread safety: a context is immutable once made; any thread may use it.

#include "net/shared/TlsSettings.hpp"

#include <memory>
#include <string>

namespace boost::asio::ssl {
class context;
}
namespace boost::system {
class error_code;
}
struct ssl_st;

namespace Corvane::detail {

// A client context that verifies the peer's chain against settings.caFile (or the system's
// store). Throws std::runtime_error naming the file that could not be used.
[[nodiscard]] std::shared_ptr<boost::asio::ssl::context> makeClientTlsContext(const TlsSettings& settings);
// A server context (TLS 1.2 and later) presenting settings.certificateFile with
// settings.privateKeyFile. Throws std::runtime_error naming what could not be loaded.
[[nodiscard]] std::shared_ptr<boost::asio::ssl::context> makeServerTlsContext(const TlsSettings& settings);

// Before a client handshake: asks for `hostName` (SNI, when it is a name) and makes the
// chain check also require the certificate to be for `hostName` (a DNS name or an IP
// address). False when OpenSSL refuses the name.
[[nodiscard]] bool expectHostName(ssl_st* ssl, const std::string& hostName);
// A failed client handshake in one line: why the certificate was refused when it was,
// else the error itself.
[[nodiscard]] std::string handshakeFailureText(ssl_st* ssl, const std::string& hostName,
                                               const boost::system::error_code& ec);

}  // namespace Corvane::detail
