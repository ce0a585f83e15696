#pragma once

#include "engine/scene/Object.hpp"

namespace tp::engine {

class GameObject;
class RectTransform;
class World;

// Something attached to an object. Plain components hold data; Behaviour adds life calls and
// routines. Made with GameObject::addComponent<T>(...), owned by the object.
// Thread safety: main thread only.
class Component : public Object {
 public:
  [[nodiscard]] GameObject& gameObject() const { return *owner_; }
  [[nodiscard]] RectTransform& transform() const;
  [[nodiscard]] World& world() const;
  // True from World::destroy(component) until the end of the frame, when it goes.
  [[nodiscard]] bool destroyPending() const { return destroyPending_; }

 protected:
  Component() = default;

 private:
  friend class GameObject;
  friend class World;
  GameObject* owner_ = nullptr;
  bool destroyPending_ = false;
};

}  // namespace tp::engine
