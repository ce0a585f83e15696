/*
 * Keeps the object tree in shape: parent links, sibling order, active flags and attached
 * components. Each object is owned by one list, its parent's children or the world's roots, and
 * siblings picks that list from parent_. Moves between lists therefore have to change parent_ and
 * the list together. Changes of the active state and newly attached components are passed on to
 * the world.
 */
#include "engine/scene/GameObject.hpp"

#include "engine/scene/World.hpp"

#include <spdlog/spdlog.h>

#include <algorithm>

namespace tp::engine {

// A new object starts with activeSelf_ true, so its state in the hierarchy is simply its parent's;
// a root starts active.
GameObject::GameObject(World& world, GameObject* parent, std::string name)
    : world_(&world),
      parent_(parent),
      name_(std::move(name)),
      activeInHierarchy_(parent == nullptr || parent->activeInHierarchy_) {}

std::string GameObject::path() const { return parent_ != nullptr ? parent_->path() + "/" + name_ : name_; }

void GameObject::setActive(bool active) {
  if (active == activeSelf_) return;
  activeSelf_ = active;
  world_->refreshActive(*this);
}

// The flag is stored on the root and read from whichever object is the root at the time of asking.
void GameObject::markPersistent() { root().persistent_ = true; }

bool GameObject::persistent() const {
  const GameObject* top = this;
  while (top->parent_ != nullptr) top = top->parent_;
  return top->persistent_;
}

GameObject& GameObject::root() {
  GameObject* top = this;
  while (top->parent_ != nullptr) top = top->parent_;
  return *top;
}

// Starts at the parent, so an object is not a child of itself; setParent tests that case
// separately.
bool GameObject::isChildOf(const GameObject& ancestor) const {
  for (const GameObject* up = parent_; up != nullptr; up = up->parent_) {
    if (up == &ancestor) return true;
  }
  return false;
}

std::vector<std::unique_ptr<GameObject>>& GameObject::siblings() const {
  return parent_ != nullptr ? parent_->children_ : world_->roots_;
}

bool GameObject::setParent(GameObject* parent, bool keepWorldPosition) {
  if (parent == parent_) return true;
  // A move under itself or a descendant would make a cycle that the walks up parent_ never leave.
  if (parent != nullptr && (parent == this || parent->isChildOf(*this) || parent->world_ != world_)) {
    spdlog::error("Cannot move {} under {}", path(), parent->path());
    return false;
  }
  // Has to be read before the move, because the position is computed through the old parent.
  const Vec2 screenPosition = transform_.position();
  std::unique_ptr<GameObject> self = world_->unlink(*this);
  parent_ = parent;
  // With parent_ already changed, siblings is now the new list, and the object becomes its last
  // entry.
  siblings().push_back(std::move(self));
  if (keepWorldPosition) transform_.setPosition(screenPosition);
  // The new parent may differ in active state from the old one.
  world_->refreshActive(*this);
  return true;
}

GameObject& GameObject::addChild(std::string name) { return world_->createObject(std::move(name), this); }

// An empty path gives the object itself. Among children with equal names the first one wins, and
// there is no going back to try the next if the rest of the path fails.
GameObject* GameObject::find(std::string_view path) const {
  const GameObject* at = this;
  while (!path.empty()) {
    const auto slash = path.find('/');
    const std::string_view part = path.substr(0, slash);
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    const auto& kids = at->children_;
    const auto found = std::find_if(kids.begin(), kids.end(), [part](const auto& kid) { return kid->name_ == part; });
    if (found == kids.end()) return nullptr;
    at = found->get();
  }
  return const_cast<GameObject*>(at);
}

std::size_t GameObject::siblingIndex() const {
  const auto& list = siblings();
  const auto found = std::find_if(list.begin(), list.end(), [this](const auto& item) { return item.get() == this; });
  return static_cast<std::size_t>(found - list.begin());
}

void GameObject::setSiblingIndex(std::size_t index) {
  auto& list = siblings();
  const std::size_t from = siblingIndex();
  // The list holds at least this object, so the subtraction cannot wrap; too large an index means
  // last.
  index = std::min(index, list.size() - 1);
  if (from == index) return;
  auto self = std::move(list[from]);
  // The index counts positions after the removal: moving A to 2 in A B C D leaves B C D, then
  // gives B C A D.
  list.erase(list.begin() + static_cast<std::ptrdiff_t>(from));
  list.insert(list.begin() + static_cast<std::ptrdiff_t>(index), std::move(self));
}

void GameObject::setAsLastSibling() { setSiblingIndex(siblings().size() - 1); }

void GameObject::attach(std::unique_ptr<Component> component) {
  // Owner and list entry come before componentAdded, so the component can already reach its object
  // and world when the world hears of it.
  component->owner_ = this;
  Component& added = *component;
  components_.push_back(std::move(component));
  world_->componentAdded(added);
}

}  // namespace tp::engine
