#pragma once

#include <memory>

namespace tp::engine {

// Base of everything the object tree owns and may destroy (objects and components): hands out
// a life token that Ref uses to notice destruction.
// Thread safety: main thread only.
class Object {
 public:
  Object() = default;
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;
  virtual ~Object() = default;

  [[nodiscard]] std::weak_ptr<const void> lifeToken() const {
    if (!token_) token_ = std::make_shared<char>(0);
    return token_;
  }

 private:
  mutable std::shared_ptr<char> token_;  // made on first use; most objects never need one
};

}  // namespace tp::engine
