#pragma once

#include "engine/scene/Component.hpp"
#include "engine/scene/Object.hpp"
#include "engine/scene/RectTransform.hpp"
#include "engine/scene/Ref.hpp"

#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace tp::engine {

class World;

// A node of the object tree: name, text tag, active flag, rectangle transform, components and
// ordered children (later siblings draw above earlier ones). Made by World::createObject or
// addChild, owned by its parent (or the world for a root), gone at the end of the frame of
// World::destroy.
// Thread safety: main thread only.
class GameObject final : public Object {
 public:
  [[nodiscard]] World& world() const { return *world_; }
  [[nodiscard]] const std::string& name() const { return name_; }
  void setName(std::string name) { name_ = std::move(name); }
  [[nodiscard]] const std::string& tag() const { return tag_; }
  void setTag(std::string tag) { tag_ = std::move(tag); }
  [[nodiscard]] bool compareTag(std::string_view tag) const { return tag_ == tag; }
  // "Canvas/Panel/OkButton" for diagnostics and tests.
  [[nodiscard]] std::string path() const;

  [[nodiscard]] bool activeSelf() const { return activeSelf_; }
  [[nodiscard]] bool activeInHierarchy() const { return activeInHierarchy_; }
  void setActive(bool active);
  [[nodiscard]] bool destroyPending() const { return destroyPending_; }
  // Kept when another screen loads; applies to the object's root.
  void markPersistent();
  [[nodiscard]] bool persistent() const;

  [[nodiscard]] RectTransform& transform() { return transform_; }
  [[nodiscard]] const RectTransform& transform() const { return transform_; }

  [[nodiscard]] GameObject* parent() const { return parent_; }
  [[nodiscard]] GameObject& root();
  // Moves under another parent (null: a root). Keeps the screen position unless told not to.
  // Refuses (and logs) a move under its own subtree.
  bool setParent(GameObject* parent, bool keepWorldPosition = true);
  [[nodiscard]] bool isChildOf(const GameObject& ancestor) const;
  [[nodiscard]] std::size_t childCount() const { return children_.size(); }
  [[nodiscard]] GameObject& child(std::size_t index) const { return *children_[index]; }
  GameObject& addChild(std::string name);
  // Relative path of child names ("Panel/OkButton"); inactive objects are found too.
  [[nodiscard]] GameObject* find(std::string_view path) const;
  [[nodiscard]] std::size_t siblingIndex() const;
  void setSiblingIndex(std::size_t index);
  void setAsFirstSibling() { setSiblingIndex(0); }
  void setAsLastSibling();

  template <class T, class... Args>
  T& addComponent(Args&&... args) {
    static_assert(std::is_base_of_v<Component, T>, "components derive from Component");
    auto component = std::make_unique<T>(std::forward<Args>(args)...);
    T& added = *component;
    attach(std::move(component));
    return added;
  }
  template <class T>
  [[nodiscard]] T* getComponent() const {
    for (const auto& component : components_) {
      if (auto* found = dynamic_cast<T*>(component.get())) return found;
    }
    return nullptr;
  }
  template <class T>
  [[nodiscard]] T* getComponentInChildren(bool includeInactive = false) const {
    if (!includeInactive && !activeInHierarchy_) return nullptr;
    if (T* own = getComponent<T>()) return own;
    for (const auto& child : children_) {
      if (T* found = child->getComponentInChildren<T>(includeInactive)) return found;
    }
    return nullptr;
  }
  template <class T>
  [[nodiscard]] std::vector<T*> getComponentsInChildren(bool includeInactive = false) const {
    std::vector<T*> found;
    collect(found, includeInactive);
    return found;
  }
  template <class T>
  [[nodiscard]] T* getComponentInParent() const {
    for (const GameObject* at = this; at != nullptr; at = at->parent_) {
      if (T* found = at->getComponent<T>()) return found;
    }
    return nullptr;
  }
  [[nodiscard]] std::size_t componentCount() const { return components_.size(); }
  [[nodiscard]] Component& component(std::size_t index) const { return *components_[index]; }

 private:
  friend class World;
  GameObject(World& world, GameObject* parent, std::string name);
  void attach(std::unique_ptr<Component> component);
  [[nodiscard]] std::vector<std::unique_ptr<GameObject>>& siblings() const;
  template <class T>
  void collect(std::vector<T*>& out, bool includeInactive) const {
    if (!includeInactive && !activeInHierarchy_) return;
    for (const auto& component : components_) {
      if (auto* found = dynamic_cast<T*>(component.get())) out.push_back(found);
    }
    for (const auto& child : children_) child->collect(out, includeInactive);
  }

  World* world_;
  GameObject* parent_;
  std::string name_;
  std::string tag_;
  bool activeSelf_ = true;
  bool activeInHierarchy_ = true;
  bool persistent_ = false;
  bool destroyPending_ = false;
  RectTransform transform_{*this};
  std::vector<std::unique_ptr<Component>> components_;
  std::vector<std::unique_ptr<GameObject>> children_;
};

// Shows or hides the object behind a reference; an unset or destroyed reference is left alone.
inline void setActiveIfAlive(const Ref<GameObject>& object, bool active) {
  if (object) object->setActive(active);
}

}  // namespace tp::engine
