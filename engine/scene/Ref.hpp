#pragma once

#include <memory>

namespace tp::engine {

// A weak reference to an object or component: get() returns null once it has been destroyed.
// Keep a Ref, never a raw pointer, to anything that may be destroyed while you hold it.
template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(T* target) : target_(target) {  // NOLINT: implicit on purpose, like a pointer
    if (target != nullptr) life_ = target->lifeToken();
  }

  [[nodiscard]] T* get() const { return life_.expired() ? nullptr : target_; }
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }
  explicit operator bool() const { return get() != nullptr; }
  void reset() { *this = Ref(); }
  friend bool operator==(const Ref& a, const Ref& b) { return a.get() == b.get(); }

 private:
  T* target_ = nullptr;
  std::weak_ptr<const void> life_;
};

}  // namespace tp::engine
