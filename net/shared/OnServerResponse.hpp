#pragma once
// A listener of the listener tables: a function taking the raw JSON text of one message.
// Listeners compare by identity, so registering the same one twice keeps one entry:
// a free function by its address, an object's method by object and method, a lambda by
// an explicit (owner, name) key; any other callable is unique.

#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <typeinfo>
#include <utility>

namespace Corvane {

class OnServerResponse {
 public:
  using Function = std::function<void(const std::string&)>;

  OnServerResponse(void (*function)(const std::string&))  // NOLINT: implicit on purpose
      : call_(function), owner_(reinterpret_cast<const void*>(function)), kind_(typeid(void)) {}

  template <class T>
  OnServerResponse(T* object, void (T::*method)(const std::string&))
      : call_([object, method](const std::string& json) { (object->*method)(json); }),
        owner_(object),
        kind_(typeid(T)) {
    static_assert(sizeof(method) <= sizeof(methodBytes_));
    std::memcpy(methodBytes_.data(), &method, sizeof(method));
  }

  // A lambda or other callable keyed by (owner, name).
  OnServerResponse(const void* owner, std::string_view name, Function function)
      : call_(std::move(function)), owner_(owner), kind_(typeid(std::string)), name_(name) {}

  // A callable with no key: equal only to copies of itself.
  template <class F>
    requires(std::is_invocable_v<F&, const std::string&> && !std::is_same_v<std::decay_t<F>, OnServerResponse>)
  OnServerResponse(F function)  // NOLINT: implicit on purpose
      : call_(std::move(function)), kind_(typeid(void)), unique_(nextUnique()) {}

  void operator()(const std::string& json) const { call_(json); }

  bool operator==(const OnServerResponse& other) const {
    return owner_ == other.owner_ && kind_ == other.kind_ && methodBytes_ == other.methodBytes_ &&
           name_ == other.name_ && unique_ == other.unique_;
  }

 private:
  static std::uint64_t nextUnique() {
    static std::atomic<std::uint64_t> counter{0};
    return ++counter;
  }

  Function call_;
  const void* owner_ = nullptr;
  std::type_index kind_;
  std::array<unsigned char, 2 * sizeof(void*)> methodBytes_{};
  std::string name_;
  std::uint64_t unique_ = 0;
};

}  // namespace Corvane
