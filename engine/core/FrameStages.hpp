#pragma once

namespace tp::engine {

// What the frame loop drives each frame besides hooks and routines: the object tree implements
// it. Stages run in this order: fixedUpdate (zero or more times), update, lateUpdate, endOfFrame.
class FrameStages {
 public:
  virtual ~FrameStages() = default;
  virtual void fixedUpdate() = 0;
  virtual void update() = 0;
  // After routines; the place for late behaviour work and drawing.
  virtual void lateUpdate() = 0;
  // After end-of-frame routines: deferred destruction and screen changes.
  virtual void endOfFrame() = 0;
};

}  // namespace tp::engine
