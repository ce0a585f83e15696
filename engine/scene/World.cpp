/*
 * Carries objects and behaviours from creation to freeing, driven by the frame loop through the
 * four stage methods. A behaviour is awoken, enabled, queued for Start and only then put in the
 * per-stage call lists, with its slot index stored on the behaviour itself. Leaving a list just
 * nulls the slot, so a pass in progress keeps its positions until endOfFrame compacts them.
 * Destroy requests are queued as weak references and carried out in endOfFrame, before and after
 * any screen change.
 */
#include "engine/scene/World.hpp"

#include "engine/scene/Behaviour.hpp"
#include "engine/core/Waits.hpp"
#include "engine/scene/Renderer.hpp"

#include <spdlog/spdlog.h>

#include <algorithm>

namespace tp::engine {
namespace {

template <class Visit>
void forEachInSubtree(GameObject& object, const Visit& visit) {
  visit(object);
  for (std::size_t i = 0; i < object.childCount(); ++i) forEachInSubtree(object.child(i), visit);
}

template <class Visit>
void forEachBehaviour(GameObject& object, const Visit& visit) {
  for (std::size_t i = 0; i < object.componentCount(); ++i) {
    if (auto* behaviour = dynamic_cast<Behaviour*>(&object.component(i))) visit(*behaviour);
  }
}

// The Ref is taken by value, so the coroutine keeps it across the wait; an object destroyed
// earlier gives null and is left alone.
Routine destroyLater(World* world, Ref<GameObject> object, double afterSeconds) {
  co_await seconds(afterSeconds);
  if (GameObject* alive = object.get()) world->destroy(*alive);
}

}  // namespace

World::World(Clock& clock, Vec2 screenSize) : loop_(clock), screenSize_(screenSize) { loop_.setStages(this); }

World::~World() {
  // The loop lets go of this world first. Each teardown then takes its own root out of roots_,
  // which is what ends the loop below.
  loop_.setStages(nullptr);
  while (!roots_.empty()) teardown(*roots_.front());
}

GameObject& World::createObject(std::string name, GameObject* parent) {
  auto object = std::unique_ptr<GameObject>(new GameObject(*this, parent, std::move(name)));
  GameObject& made = *object;
  (parent != nullptr ? parent->children_ : roots_).push_back(std::move(object));
  return made;
}

GameObject& World::instantiate(const Template& tmpl, GameObject* parent) {
  GameObject& root = createObject("Object", parent);
  build([&] { tmpl(root); });
  return root;
}

// Builds nest: an instantiate() inside a running builder raises the depth to 2 and returns it to 1
// without flushing, so life calls wait for the outermost build.
void World::build(const std::function<void()>& builder) {
  ++buildDepth_;
  try {
    builder();
  } catch (...) {
    // A builder that throws still gets its flush; otherwise the behaviours it had added would keep
    // buildPending_ set and refreshActive would go on skipping them.
    if (--buildDepth_ == 0) flushBuild();
    throw;
  }
  if (--buildDepth_ == 0) flushBuild();
}

void World::flushBuild() {
  const std::vector<Behaviour*> built = std::move(pendingBuild_);
  pendingBuild_.clear();
  // Cleared for the whole batch before the first Awake, so when one Awake activates another
  // object, refreshActive can awaken behaviours that come later in the batch. The awoken_ test
  // below then skips them.
  for (Behaviour* behaviour : built) behaviour->buildPending_ = false;
  for (Behaviour* behaviour : built) {
    GameObject& object = behaviour->gameObject();
    if (behaviour->awoken_ || !object.activeInHierarchy()) continue;
    awaken(*behaviour);
    if (behaviour->enabled_ && object.activeInHierarchy()) enable(*behaviour);
  }
}

void World::destroy(GameObject& object) {
  if (object.destroyPending_) return;
  object.destroyPending_ = true;
  destroyObjects_.emplace_back(&object);
}

void World::destroy(Component& component) {
  if (component.destroyPending_) return;
  component.destroyPending_ = true;
  destroyComponents_.emplace_back(&component);
}

void World::destroy(GameObject& object, double afterSeconds) {
  delayedWork_.StartCoroutine(destroyLater(this, &object, afterSeconds));
}

GameObject* World::find(std::string_view path) const {
  const auto slash = path.find('/');
  const std::string_view first = path.substr(0, slash);
  // The first root with a matching name settles the search: for "Canvas/Panel" the slash is at 6,
  // "Panel" goes to that root's find(), and a miss there does not try a second "Canvas".
  for (const auto& root : roots_) {
    if (root->name() != first) continue;
    return slash == std::string_view::npos ? root.get() : root->find(path.substr(slash + 1));
  }
  return nullptr;
}

std::size_t World::updatingCount() const {
  return static_cast<std::size_t>(std::count_if(lists_[Behaviour::kUpdate].begin(), lists_[Behaviour::kUpdate].end(),
                                                [](const Behaviour* b) { return b != nullptr; }));
}

std::size_t World::objectCount() const {
  std::size_t count = 0;
  for (const auto& root : roots_) forEachInSubtree(*root, [&count](const GameObject&) { ++count; });
  return count;
}

// --- life calls -------------------------------------------------------------------------------

void World::componentAdded(Component& component) {
  auto* behaviour = dynamic_cast<Behaviour*>(&component);
  if (behaviour == nullptr) return;
  behaviour->bindRoutines(loop_.routines());
  if (buildDepth_ > 0) {
    behaviour->buildPending_ = true;
    pendingBuild_.push_back(behaviour);
    return;
  }
  // On an inactive object nothing runs now; refreshActive makes up the Awake when the object first
  // becomes active.
  if (!component.gameObject().activeInHierarchy()) return;
  awaken(*behaviour);
  if (behaviour->enabled_ && component.gameObject().activeInHierarchy()) enable(*behaviour);
}

void World::refreshActive(GameObject& object) {
  const bool parentActive = object.parent_ == nullptr || object.parent_->activeInHierarchy_;
  const bool active = parentActive && object.activeSelf_;
  // An unchanged result ends the walk, since the children depend only on this flag and their own
  // activeSelf_.
  if (active == object.activeInHierarchy_) return;
  object.activeInHierarchy_ = active;
  for (std::size_t i = 0; i < object.components_.size(); ++i) {
    auto* behaviour = dynamic_cast<Behaviour*>(object.components_[i].get());
    if (behaviour == nullptr || behaviour->buildPending_) continue;
    if (active) {
      if (!object.activeInHierarchy_) break;  // an Awake or OnEnable switched it off again
      if (!behaviour->awoken_) awaken(*behaviour);
      if (behaviour->enabled_ && object.activeInHierarchy_) enable(*behaviour);
    } else {
      disable(*behaviour);
      behaviour->StopAllCoroutines();
    }
  }
  for (std::size_t i = 0; i < object.children_.size(); ++i) refreshActive(*object.children_[i]);
}

void World::awaken(Behaviour& behaviour) {
  behaviour.awoken_ = true;
  behaviour.Awake();
}

void World::enable(Behaviour& behaviour) {
  if (behaviour.live_ || behaviour.destroyPending_) return;
  // Set before OnEnable so that a disable() from inside it takes effect and is seen by the test
  // after the call.
  behaviour.live_ = true;
  behaviour.OnEnable();
  if (!behaviour.live_) return;  // disabled again from OnEnable
  // Until Start has run, a behaviour goes to the queue instead of the lists, so no FixedUpdate,
  // Update or LateUpdate pass reaches it first.
  if (!behaviour.started_) {
    if (!behaviour.startQueued_) {
      behaviour.startQueued_ = true;
      startQueue_.push_back(&behaviour);
    }
  } else {
    addToLists(behaviour);
  }
}

void World::disable(Behaviour& behaviour) {
  if (!behaviour.live_) return;
  behaviour.live_ = false;
  removeFromLists(behaviour);
  behaviour.OnDisable();
}

void World::addToLists(Behaviour& behaviour) {
  for (int list = 0; list < Behaviour::kListCount; ++list) {
    if (behaviour.unused_[list] || behaviour.listIndex_[list] >= 0) continue;
    behaviour.listIndex_[list] = static_cast<std::int32_t>(lists_[list].size());
    lists_[list].push_back(&behaviour);
  }
}

void World::removeFromLists(Behaviour& behaviour) {
  for (int list = 0; list < Behaviour::kListCount; ++list) {
    if (behaviour.listIndex_[list] < 0) continue;
    lists_[list][static_cast<std::size_t>(behaviour.listIndex_[list])] = nullptr;
    behaviour.listIndex_[list] = -1;
    listDirty_[list] = true;
  }
}

// Unlike removeFromLists this lasts: unused_ makes addToLists pass over this list when the
// behaviour is enabled again.
void World::dropFromList(Behaviour& behaviour, int list) {
  behaviour.unused_[list] = true;
  if (behaviour.listIndex_[list] < 0) return;
  lists_[list][static_cast<std::size_t>(behaviour.listIndex_[list])] = nullptr;
  behaviour.listIndex_[list] = -1;
  listDirty_[list] = true;
}

void World::compactLists() {
  for (int list = 0; list < Behaviour::kListCount; ++list) {
    if (!listDirty_[list]) continue;
    listDirty_[list] = false;
    auto& entries = lists_[list];
    std::erase(entries, nullptr);
    // Erasing shifts later entries: [A, null, C] becomes [A, C], and C's stored index goes from 2
    // to 1. A stale index would later null the wrong slot.
    for (std::size_t i = 0; i < entries.size(); ++i) entries[i]->listIndex_[list] = static_cast<std::int32_t>(i);
  }
}

void World::forgetStart(Behaviour& behaviour) {
  if (!behaviour.startQueued_) return;
  behaviour.startQueued_ = false;
  std::replace(startQueue_.begin(), startQueue_.end(), &behaviour, static_cast<Behaviour*>(nullptr));
}

void World::runStarts() {
  if (startQueue_.empty()) return;
  // The queue is moved out first, so a behaviour enabled from a Start lands in a fresh queue and
  // starts at the next update().
  const std::vector<Behaviour*> starting = std::move(startQueue_);
  startQueue_.clear();
  for (Behaviour* behaviour : starting) {
    if (behaviour == nullptr) continue;
    behaviour->startQueued_ = false;
    // One disabled while waiting is passed over with startQueued_ already cleared, so enabling it
    // later queues it again.
    if (!behaviour->live_ || behaviour->started_) continue;
    behaviour->started_ = true;
    behaviour->Start();
    if (behaviour->live_) addToLists(*behaviour);
  }
}

template <class Call>
void World::runList(int list, const Call& call) {
  // Entries added during the pass wait for the next one; removed entries are nulled in place.
  std::vector<Behaviour*>& entries = lists_[list];
  const std::size_t count = entries.size();
  for (std::size_t i = 0; i < count; ++i) {
    if (Behaviour* behaviour = entries[i]) call(*behaviour);
  }
}

// --- frame stages -----------------------------------------------------------------------------

void World::fixedUpdate() {
  runList(Behaviour::kFixed, [](Behaviour& behaviour) { behaviour.FixedUpdate(); });
}

void World::update() {
  keys_.latch();
  runStarts();
  runList(Behaviour::kUpdate, [](Behaviour& behaviour) { behaviour.Update(); });
}

void World::lateUpdate() {
  runList(Behaviour::kLate, [](Behaviour& behaviour) { behaviour.LateUpdate(); });
  if (renderer_ != nullptr) renderer_->render(*this);
}

void World::endOfFrame() {
  // Earlier requests finish before the screen change; the second pass handles those made while
  // unloading and building. Compaction comes last, when no list is being walked.
  processDestroys();
  screens_.applyPending();
  processDestroys();
  compactLists();
}

// --- destruction ------------------------------------------------------------------------------

void World::processDestroys() {
  // Repeats because OnDisable and OnDestroy may queue more. Each batch is moved out first, so new
  // requests do not alter the vector being walked.
  while (!destroyObjects_.empty() || !destroyComponents_.empty()) {
    const auto components = std::move(destroyComponents_);
    destroyComponents_.clear();
    for (const auto& entry : components) {
      if (Component* component = entry.get()) teardownComponent(*component);
    }
    const auto objects = std::move(destroyObjects_);
    destroyObjects_.clear();
    for (const auto& entry : objects) {
      if (GameObject* object = entry.get()) teardown(*object);
    }
  }
}

void World::teardown(GameObject& object) {
  // Marking the whole subtree first makes destroy() on its objects do nothing when a life call
  // asks for it. Every OnDisable then runs before the first OnDestroy, while the subtree is still
  // in memory.
  forEachInSubtree(object, [](GameObject& each) { each.destroyPending_ = true; });
  forEachInSubtree(object, [this](GameObject& each) {
    forEachBehaviour(each, [this](Behaviour& behaviour) {
      disable(behaviour);
      behaviour.StopAllCoroutines();
    });
  });
  forEachInSubtree(object, [this](GameObject& each) {
    forEachBehaviour(each, [this](Behaviour& behaviour) {
      forgetStart(behaviour);
      if (behaviour.awoken_) behaviour.OnDestroy();
    });
  });
  std::erase_if(pendingBuild_,
                [&object](Behaviour* b) { return &b->gameObject() == &object || b->gameObject().isChildOf(object); });
  unlink(object);  // frees the subtree
}

void World::teardownComponent(Component& component) {
  GameObject& owner = component.gameObject();
  if (auto* behaviour = dynamic_cast<Behaviour*>(&component)) {
    disable(*behaviour);
    behaviour->StopAllCoroutines();
    forgetStart(*behaviour);
    if (behaviour->awoken_) behaviour->OnDestroy();
    std::erase(pendingBuild_, behaviour);
  }
  // Erasing the owning pointer frees the component, so nothing may use it after this.
  std::erase_if(owner.components_, [&component](const auto& owned) { return owned.get() == &component; });
}

std::unique_ptr<GameObject> World::unlink(GameObject& object) {
  auto& list = object.siblings();
  const auto found =
      std::find_if(list.begin(), list.end(), [&object](const auto& item) { return item.get() == &object; });
  // Moved out before the erase, so the caller decides when the subtree is freed; teardown drops
  // the result at once.
  std::unique_ptr<GameObject> owned = std::move(*found);
  list.erase(found);
  return owned;
}

void World::unloadScreenObjects() {
  // Roots are gathered first because teardown erases from roots_, which would upset a loop over
  // it.
  std::vector<Ref<GameObject>> leaving;
  for (const auto& root : roots_) {
    if (!root->persistent_) leaving.emplace_back(root.get());
  }
  for (const auto& entry : leaving) {
    if (GameObject* object = entry.get()) teardown(*object);
  }
}

}  // namespace tp::engine
