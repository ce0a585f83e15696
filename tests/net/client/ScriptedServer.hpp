#pragma once
// A scripted server on 127.0.0.1 for the client tests: real sockets, raw frames. It runs
// its own I/O thread, records every frame body it receives per connection and sends what a
// test tells it to. With `handshake` on it plays the server's side of the welcome handshake:
// welcome on accept (slot = connection number from 1; over UDP in answer to a hello), then
// {"type":"serverid"} and assign_ID when welcomeReceived (or the hello) arrives, giving the
// connection id `connectionId` (or the announced user id, the text before its first "_", when
// that is not "needID").
// Thread safety: every method may be called from the test thread while the I/O thread runs.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Corvane::test {

class ScriptedServer {
 public:
  enum class Stream { Tcp, WebSocket };
  struct Options {
    Stream stream = Stream::Tcp;
    bool udp = false;  // also a datagram socket on the same port number
    bool handshake = true;
    bool readAfterRegistration = true;  // false: a peer that stops reading once it has registered the client
    std::string connectionId = "c1";
    // Handed after the id in the stream's assign_ID when not empty; a later stream connection
    // gets it with its slot appended (a new key per registration, as a real server gives).
    std::string udpKey;
    int port = 0;  // 0: any free port
  };
  using Bytes = std::vector<std::uint8_t>;

  explicit ScriptedServer(Options options);
  ~ScriptedServer();
  ScriptedServer(const ScriptedServer&) = delete;
  ScriptedServer& operator=(const ScriptedServer&) = delete;

  [[nodiscard]] int port() const;
  [[nodiscard]] std::size_t connectionCount() const;
  // Frame bodies received on stream connection `index` (from 0), in order.
  [[nodiscard]] std::vector<Bytes> frames(std::size_t index) const;
  // Frame bodies (client id, kind, payload) of every datagram received, in order.
  [[nodiscard]] std::vector<Bytes> datagrams() const;

  // Raw bytes on a stream connection (one write; one WebSocket message).
  void sendRaw(std::size_t index, Bytes bytes);
  // A frame with this kind and payload (payload already encoded).
  void sendFrame(std::size_t index, std::int32_t kind, const Bytes& payload);
  void sendDatagram(Bytes bytes);
  // Closes one stream connection from the server side.
  void close(std::size_t index);

  // Payload helpers.
  static Bytes text(const std::string& s);  // string field
  static Bytes number(std::int32_t n);      // int field
  static Bytes join(std::initializer_list<Bytes> parts);
  static Bytes frame(std::int32_t kind, const Bytes& payload);  // length + kind + payload

 private:
  struct Impl;
  std::shared_ptr<Impl> impl_;
};

}  // namespace Corvane::test
