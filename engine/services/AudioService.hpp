#pragma once

#include "engine/services/AudioPlayer.hpp"

#include <memory>
#include <string>

namespace tp::engine {

// Makes audio players for named clips. The service must outlive its players.
// Thread safety: main thread only.
class AudioService {
 public:
  virtual ~AudioService() = default;
  [[nodiscard]] virtual std::unique_ptr<AudioPlayer> createPlayer(std::string clipName) = 0;
};

}  // namespace tp::engine
