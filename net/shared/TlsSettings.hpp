#pragma once
// Whether a stream connection (TCP or WebSocket) runs over TLS, and with which files. A
// server presents certificateFile (PEM, its own certificate first, then any intermediates)
// and privateKeyFile; a client trusts the certificates of caFile (PEM; empty: the system's
// trust store) and checks that the server's certificate names hostName (empty: the address
// it connects to). UDP is never encrypted.

#include <string>

namespace Corvane {

struct TlsSettings {
  bool enabled = false;
  std::string certificateFile;  // server side
  std::string privateKeyFile;   // server side
  std::string caFile;           // client side
  std::string hostName;         // client side
};

}  // namespace Corvane
