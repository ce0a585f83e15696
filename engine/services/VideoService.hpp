#pragma once

#include "engine/services/VideoPlayer.hpp"

#include <memory>

namespace tp::engine {

// Makes video players and moves them on once a frame. The service must outlive its players.
// Thread safety: main thread only.
class VideoService {
 public:
  virtual ~VideoService() = default;
  [[nodiscard]] virtual std::unique_ptr<VideoPlayer> createPlayer() = 0;
  // Per-frame work: advances playback and raises end handlers.
  virtual void poll() = 0;
};

}  // namespace tp::engine
