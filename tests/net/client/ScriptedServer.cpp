/*
 * Plays the server side of a TCP, WebSocket or UDP conversation on loopback from one I/O thread.
 * An accepted socket enters a read loop whose chunks are cut into frames, recorded under the lock
 * and, for a welcome answer, passed on to registration; replies leave through a write queue per
 * connection. Calls from the test thread either copy recorded data under the lock or post a
 * function to the I/O thread and wait for it, so sends and closes do not race with the handlers.
 * The destructor closes the sockets the same way and then joins the thread.
 */
#include "tests/net/client/ScriptedServer.hpp"

#include "net/shared/Packet.hpp"
#include "net/shared/ReceiveBuffer.hpp"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ip/udp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/websocket/stream.hpp>

#include <deque>
#include <future>
#include <mutex>
#include <thread>

namespace Corvane::test {

namespace asio = boost::asio;
namespace websocket = boost::beast::websocket;
using asio::ip::tcp;
using asio::ip::udp;
using Bytes = ScriptedServer::Bytes;

namespace {

// Little-endian: bytes E8 03 00 00 give 232 + 3 * 256 = 1000. The shifts are done unsigned so that
// a high top byte does not shift into the sign bit. at() throws on a short buffer, so callers
// check the size first.
std::int32_t readInt(const Bytes& b, std::size_t at) {
  return static_cast<std::int32_t>(
      static_cast<std::uint32_t>(b.at(at)) | (static_cast<std::uint32_t>(b.at(at + 1)) << 8) |
      (static_cast<std::uint32_t>(b.at(at + 2)) << 16) | (static_cast<std::uint32_t>(b.at(at + 3)) << 24));
}

}  // namespace

// Handlers hold a shared_ptr to this object, which keeps it alive until the last of them has
// finished. The thread holds only a bare pointer and relies on the destructor joining it.
struct ScriptedServer::Impl : std::enable_shared_from_this<ScriptedServer::Impl> {
  // Either socket or ws is set, by the stream option, and the write and close code picks whichever
  // is there.
  struct Connection {
    std::unique_ptr<tcp::socket> socket;
    std::unique_ptr<websocket::stream<tcp::socket>> ws;
    std::array<std::uint8_t, 8192> buffer{};
    boost::beast::flat_buffer wsBuffer;
    ReceiveBuffer reassembly{1 << 20};
    std::deque<Bytes> sendQueue;
    std::vector<Bytes> frames;
    std::int32_t slot = 0;
    // Cleared on the I/O thread by a read error or a close; queue() then drops further bytes.
    bool open = true;
    bool registered = false;  // io thread
  };

  explicit Impl(Options o) : options(std::move(o)), acceptor(io), udpSocket(io) {}

  Options options;
  asio::io_context io;
  tcp::acceptor acceptor;
  udp::socket udpSocket;
  udp::endpoint udpPeer;
  std::array<std::uint8_t, 65536> udpBuffer{};
  // Entries stay after a close, so an index remains valid and equals the slot minus 1.
  std::vector<std::shared_ptr<Connection>> connections;  // counted ones; guarded by `lock`
  std::vector<std::shared_ptr<Connection>> everyone;     // io thread: also those mid-handshake
  std::vector<Bytes> udpFrames;
  mutable std::mutex lock;  // guards the recorded frames and the connection list size
  std::thread thread;

  void start() {
    const tcp::endpoint at(asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(options.port));
    acceptor.open(at.protocol());
    acceptor.set_option(tcp::acceptor::reuse_address(true));
    acceptor.bind(at);
    acceptor.listen();
    if (options.udp) {
      udpSocket.open(udp::v4());
      // With port 0 the system picks the number when the acceptor binds, so the stream side must
      // be bound before UDP can take the same one.
      udpSocket.bind(udp::endpoint(at.address(), acceptor.local_endpoint().port()));
      doReceive();
    }
    doAccept();
    // The first accept is already pending here; with no work queued, run() would return at once
    // and the thread would end.
    thread = std::thread([this] { io.run(); });
  }

  void doAccept() {
    acceptor.async_accept([self = shared_from_this()](const boost::system::error_code& ec, tcp::socket socket) {
      // Closing the acceptor ends the accept loop here.
      if (ec) return;
      self->onAccept(std::move(socket));
      self->doAccept();
    });
  }

  void onAccept(tcp::socket socket) {
    auto c = std::make_shared<Connection>();
    // Listed before any handshake, so the destructor can also close a socket that never got as far
    // as being counted.
    everyone.push_back(c);
    if (options.stream == Stream::WebSocket) {
      // Counted once the WebSocket handshake is done, so a test may send to it at once.
      c->ws = std::make_unique<websocket::stream<tcp::socket>>(std::move(socket));
      c->ws->async_accept([self = shared_from_this(), c](const boost::system::error_code& ec) {
        if (ec) return;
        // Frames are raw bytes, not UTF-8 text, so this has to be set before the greeting is
        // written.
        c->ws->binary(true);
        self->add(c);
        self->greet(*c);
        self->doReadWs(c);
      });
    } else {
      c->socket = std::make_unique<tcp::socket>(std::move(socket));
      add(c);
      greet(*c);
      doRead(c);
    }
  }

  // The slot is the list size after the push, so the first connection has slot 1 and index 0.
  void add(const std::shared_ptr<Connection>& c) {
    std::lock_guard g(lock);
    connections.push_back(c);
    c->slot = static_cast<std::int32_t>(connections.size());
  }

  void greet(Connection& c) {
    if (!options.handshake) return;
    const char* greeting = options.stream == Stream::WebSocket ? "Welcome to Server !" : "Welcome to the server!";
    queue(c, frame(1, join({text(greeting), number(c.slot)})));
  }

  // With the key "k", slot 1 gets "k" and slot 2 gets "k2".
  std::string udpKeyOf(const Connection& c) const {
    return c.slot == 1 ? options.udpKey : options.udpKey + std::to_string(c.slot);
  }

  // An announced "needID_x" is cut to "needID" and answered with options.connectionId; "u7" has no
  // "_", stays whole and is given back. The id goes out twice, first as JSON in kind 4 and then in
  // kind 3, which ends the registration.
  void register_(Connection& c, const Bytes& body) {
    // welcomeReceived: kind 1, int32 slot, string user id.
    Packet p(body);
    p.ReadInt();
    p.ReadInt();
    const std::string announced = p.ReadString();
    const std::string user = announced.substr(0, announced.find('_'));  // what follows "_" is a ticket or secret
    const std::string id = user == "needID" ? options.connectionId : user;
    queue(c, frame(4, text(R"({"type":"serverid","ConnectionId":")" + id + "\"}")));
    // The key field is left out entirely when no key is set, not sent as an empty string.
    queue(c, frame(3, options.udpKey.empty() ? join({number(c.slot), text(id)})
                                             : join({number(c.slot), text(id), text(udpKeyOf(c))})));
    c.registered = true;
  }

  // A chunk may end inside a frame or hold several, so complete bodies are copied out first and
  // then handled in order. Each is recorded before it is answered, so a client that has seen the
  // reply can count on its frame being visible to the test.
  void onFrames(const std::shared_ptr<Connection>& c, std::span<const std::uint8_t> chunk) {
    std::vector<Bytes> got;
    c->reassembly.append(chunk,
                         [&](std::span<const std::uint8_t> body) { got.emplace_back(body.begin(), body.end()); });
    for (const Bytes& body : got) {
      {
        std::lock_guard g(lock);
        c->frames.push_back(body);
      }
      // The size check keeps readInt from throwing on a body too short to hold a kind.
      if (options.handshake && body.size() >= 4 && readInt(body, 0) == 1) register_(*c, body);
    }
  }

  void doRead(const std::shared_ptr<Connection>& c) {
    c->socket->async_read_some(asio::buffer(c->buffer),
                               [self = shared_from_this(), c](const boost::system::error_code& ec, std::size_t n) {
                                 if (ec) {
                                   c->open = false;
                                   return;
                                 }
                                 self->onFrames(c, std::span<const std::uint8_t>(c->buffer.data(), n));
                                 // No new read is started but the socket stays open, so the
                                 // client's data piles up as with a stalled peer.
                                 if (c->registered && !self->options.readAfterRegistration) return;
                                 self->doRead(c);
                               });
  }

  void doReadWs(const std::shared_ptr<Connection>& c) {
    c->ws->async_read(c->wsBuffer, [self = shared_from_this(), c](const boost::system::error_code& ec, std::size_t) {
      if (ec) {
        c->open = false;
        return;
      }
      const auto data = c->wsBuffer.cdata();
      self->onFrames(c, std::span<const std::uint8_t>(static_cast<const std::uint8_t*>(data.data()), data.size()));
      // Without this the next message would be appended to the old one and the old frames handled
      // again.
      c->wsBuffer.consume(c->wsBuffer.size());
      if (c->registered && !self->options.readAfterRegistration) return;
      self->doReadWs(c);
    });
  }

  // Runs on the I/O thread. A size of 1 after the push means no write was in flight; otherwise the
  // running write's handler picks this entry up.
  void queue(Connection& c, Bytes bytes) {
    if (!c.open) return;
    c.sendQueue.push_back(std::move(bytes));
    if (c.sendQueue.size() == 1) doWrite(c);
  }

  // The front entry stays in the queue until its write ends, because the buffer points into it.
  // The handler's bare reference to the connection holds since self keeps `everyone` alive.
  void doWrite(Connection& c) {
    auto done = [self = shared_from_this(), &c](const boost::system::error_code& ec, std::size_t) {
      if (ec) {
        // After a failed write nothing that waits can be delivered, and an empty queue starts no
        // further write.
        c.sendQueue.clear();
        return;
      }
      c.sendQueue.pop_front();
      if (!c.sendQueue.empty()) self->doWrite(c);
    };
    if (c.ws) c.ws->async_write(asio::buffer(c.sendQueue.front()), done);
    else asio::async_write(*c.socket, asio::buffer(c.sendQueue.front()), done);
  }

  void doReceive() {
    udpSocket.async_receive_from(
        asio::buffer(udpBuffer), udpPeer,
        [self = shared_from_this()](const boost::system::error_code& ec, std::size_t n) {
          // Closing the socket ends the loop; after other errors receiving goes on.
          if (ec == asio::error::operation_aborted) return;
          // Eight bytes are the four-byte prefix, dropped here, plus the four that readInt needs
          // below.
          if (!ec && n >= 8) {
            Bytes body(self->udpBuffer.begin() + 4, self->udpBuffer.begin() + static_cast<std::ptrdiff_t>(n));
            {
              std::lock_guard g(self->lock);
              self->udpFrames.push_back(body);
            }
            if (self->options.handshake && readInt(body, 0) == 0) {
              // A hello: welcome over UDP, then registration over UDP.
              Packet p(std::span<const std::uint8_t>(body).subspan(4));
              const std::string user = p.ReadString();
              const std::string id = user == "needID" ? self->options.connectionId : user;
              // A fixed slot: datagram clients are not added to the connection list, so there is
              // no count to take it from.
              const std::int32_t slot = 9;
              self->sendTo(frame(1, join({text("Welcome to the server!"), number(slot)})));
              self->sendTo(frame(4, text(R"({"type":"serverid","ConnectionId":")" + id + "\"}")));
              self->sendTo(frame(3, join({number(slot), text(id)})));
            }
          }
          self->doReceive();
        });
  }

  // The shared buffer lives until the send completes. The target is the sender of the latest
  // datagram, so a client must have sent one first.
  void sendTo(Bytes bytes) {
    auto data = std::make_shared<Bytes>(std::move(bytes));
    udpSocket.async_send_to(asio::buffer(*data), udpPeer, [data](const boost::system::error_code&, std::size_t) {});
  }

  // Posts f to the I/O thread and blocks until it has run, which is what lets callers capture
  // locals by reference. Calling it from the I/O thread would wait forever.
  template <class F>
  void run(F&& f) {
    std::promise<void> done;
    asio::post(io, [&] {
      f();
      done.set_value();
    });
    done.get_future().wait();
  }
};

ScriptedServer::ScriptedServer(Options options) : impl_(std::make_shared<Impl>(std::move(options))) { impl_->start(); }

ScriptedServer::~ScriptedServer() {
  impl_->run([this] {
    boost::system::error_code ignored;
    impl_->acceptor.close(ignored);
    impl_->udpSocket.close(ignored);
    // Walks `everyone`, not `connections`, since a pending WebSocket handshake would otherwise
    // keep run() from returning.
    for (auto& c : impl_->everyone) {
      c->open = false;
      if (c->ws) boost::beast::get_lowest_layer(*c->ws).close(ignored);
      if (c->socket) c->socket->close(ignored);
    }
  });
  // Every pending operation now ends with an error and lets go of the server; the I/O
  // thread returns once none is left.
  impl_->thread.join();
}

int ScriptedServer::port() const { return impl_->acceptor.local_endpoint().port(); }

std::size_t ScriptedServer::connectionCount() const {
  std::lock_guard g(impl_->lock);
  return impl_->connections.size();
}

// Returns a copy, and an empty list for a connection not accepted yet, so a test can poll it from
// the start.
std::vector<Bytes> ScriptedServer::frames(std::size_t index) const {
  std::lock_guard g(impl_->lock);
  if (index >= impl_->connections.size()) return {};
  return impl_->connections[index]->frames;
}

std::vector<Bytes> ScriptedServer::datagrams() const {
  std::lock_guard g(impl_->lock);
  return impl_->udpFrames;
}

// The connection must already be counted; wait for connectionCount() to pass the index first.
void ScriptedServer::sendRaw(std::size_t index, Bytes bytes) {
  impl_->run([&] { impl_->queue(*impl_->connections.at(index), std::move(bytes)); });
}

void ScriptedServer::sendFrame(std::size_t index, std::int32_t kind, const Bytes& payload) {
  sendRaw(index, frame(kind, payload));
}

void ScriptedServer::sendDatagram(Bytes bytes) {
  impl_->run([&] { impl_->sendTo(std::move(bytes)); });
}

// Closes the TCP layer directly, so a WebSocket client sees the link drop without a closing
// handshake.
void ScriptedServer::close(std::size_t index) {
  impl_->run([&] {
    auto& c = *impl_->connections.at(index);
    boost::system::error_code ignored;
    c.open = false;
    if (c.ws) boost::beast::get_lowest_layer(*c.ws).close(ignored);
    if (c.socket) c.socket->close(ignored);
  });
}

Bytes ScriptedServer::text(const std::string& s) {
  Packet p;
  p.Write(s);
  return Bytes(p.ToArray().begin(), p.ToArray().end());
}

Bytes ScriptedServer::number(std::int32_t n) {
  Packet p;
  p.Write(n);
  return Bytes(p.ToArray().begin(), p.ToArray().end());
}

Bytes ScriptedServer::join(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// The length is written last because it depends on the payload already being in the packet.
Bytes ScriptedServer::frame(std::int32_t kind, const Bytes& payload) {
  Packet p(kind);
  p.Write(std::span<const std::uint8_t>(payload));
  p.WriteLength();
  return Bytes(p.ToArray().begin(), p.ToArray().end());
}

}  // namespace Corvane::test
