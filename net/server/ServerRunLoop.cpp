#include "net/server/ServerRunLoop.hpp"

#include "net/server/Server.hpp"
#include "net/server/ServerSockets.hpp"
#include "net/server/detail/SendBatch.hpp"

#include <algorithm>
#include <chrono>
#include <thread>

#include <csignal>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <stdexcept>

#include <pthread.h>

namespace Corvane {

namespace {
sigset_t stopSignals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  return set;
}
}  // namespace

ServerRunLoop::ServerRunLoop() {
  const sigset_t set = stopSignals();
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  signalWatch_ = std::thread([this] {
    const sigset_t watched = stopSignals();
    const timespec tick{0, 200'000'000};
    while (!ending_) {
      const int caught = sigtimedwait(&watched, nullptr, &tick);
      if (caught > 0) {
        signal_ = caught;
        stopRequested_ = true;
        runLoop_.requestStop();
        return;
      }
    }
  });
  drainHook_ = loop_.addFrameHook([this] {
    wakePending_.store(false);
    Server::StartListningOnSocket();
  });
}

ServerRunLoop::~ServerRunLoop() {
  ending_ = true;
  if (signalWatch_.joinable()) signalWatch_.join();
  loop_.removeHook(drainHook_);
}

std::function<void()> ServerRunLoop::waker() {
  return [this] {
    if (!wakePending_.exchange(true)) runLoop_.wake();
  };
}

int ServerRunLoop::run() {
  if (ServerSockets::socketsOnMainThread()) runWithSockets();
  else runLoop_.run();
  return signal_;
}

void ServerRunLoop::runWithSockets() {
  using Clock = std::chrono::steady_clock;
  // A stop signal is seen within this long even when no socket stirs.
  constexpr auto kLongestWait = std::chrono::milliseconds(50);
  auto nextFrame = Clock::now();
  while (!stopRequested_) {
    {
      // What the sockets bring while a frame relays joins that frame's send batch, so a
      // client gets the messages of a room that arrived a moment apart in one write. One more
      // pass at most: the batch's writes wait for it.
      detail::SendBatch::Scope batch;
      loop_.runFrame();
      for (int pass = 0; pass < kCatchUpPasses && !stopRequested_ && ServerSockets::runReadySocketWork(); ++pass) {
        loop_.runFrame();
      }
    }
    const int rate = loop_.time().targetFrameRate;
    const auto period = rate > 0
                            ? std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / rate))
                            : Clock::duration::zero();
    nextFrame = std::max(nextFrame + period, Clock::now());
    // Socket work that ran queued its frames: the next frame drains them at once.
    while (!stopRequested_ && Clock::now() < nextFrame) {
      if (!ServerSockets::socketsOnMainThread()) {  // the server closed: frames on the clock alone
        std::this_thread::sleep_until(std::min(nextFrame, Clock::now() + kLongestWait));
        continue;
      }
      if (ServerSockets::runSocketWork(std::min(nextFrame, Clock::now() + kLongestWait))) {
        nextFrame = Clock::now();
        break;
      }
    }
  }
}

void ServerRunLoop::writePortFile(const std::string& path, int port) {
  const std::string temporary = path + ".tmp";
  {
    std::ofstream out(temporary, std::ios::trunc);
    out << port << "\n";
    if (!out) throw std::runtime_error("cannot write the port file " + path);
  }
  if (std::rename(temporary.c_str(), path.c_str()) != 0) throw std::runtime_error("cannot write the port file " + path);
}

}  // namespace Corvane
