#pragma once

#include "engine/core/Application.hpp"
#include "engine/core/FrameLoop.hpp"
#include "engine/core/KeyState.hpp"
#include "engine/core/RoutineOwner.hpp"
#include "engine/scene/GameObject.hpp"
#include "engine/scene/Ref.hpp"
#include "engine/scene/ScreenManager.hpp"
#include "engine/scene/Template.hpp"
#include "engine/scene/Vec2.hpp"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tp::engine {

class Behaviour;
class Renderer;

// The running engine as behaviours see it: the frame loop and its time, the object tree with
// its life calls, screens, keys and the application. Every object belongs to one world; reach
// it from a component with world().
// Thread safety: main thread only. One thread builds the world and runs its frames; other
// threads reach it only through their own queues (e.g. the networking main-thread queue)
// drained by a hook or a behaviour.
class World final : public FrameStages {
 public:
  explicit World(Clock& clock, Vec2 screenSize = {1080.0f, 1920.0f});
  World(const World&) = delete;
  World& operator=(const World&) = delete;
  ~World() override;

  [[nodiscard]] FrameLoop& loop() { return loop_; }
  [[nodiscard]] const FrameTime& time() const { return loop_.time(); }
  [[nodiscard]] Application& application() { return application_; }
  [[nodiscard]] KeyState& keys() { return keys_; }
  [[nodiscard]] ScreenManager& screens() { return screens_; }

  // Screen size in screen units; the parent rectangle of every root.
  [[nodiscard]] Vec2 screenSize() const { return screenSize_; }
  void setScreenSize(Vec2 size) { screenSize_ = size; }

  // A new empty object (active, centred, 100 x 100) under `parent` or as a root.
  GameObject& createObject(std::string name, GameObject* parent = nullptr);
  // Builds a template on a new object under `parent`; Awake/OnEnable run once it is built.
  GameObject& instantiate(const Template& tmpl, GameObject* parent = nullptr);
  // Runs `builder` with life calls of everything it adds held until it returns.
  void build(const std::function<void()>& builder);
  // Destruction happens at the end of the frame: OnDisable, then OnDestroy, then the memory.
  void destroy(GameObject& object);
  void destroy(Component& component);
  // Destroys the object once this much game time has passed (if it still exists then).
  void destroy(GameObject& object, double afterSeconds);

  // "Canvas/Panel/OkButton": first root with the first name, then children by name.
  [[nodiscard]] GameObject* find(std::string_view path) const;
  [[nodiscard]] std::size_t rootCount() const { return roots_.size(); }
  [[nodiscard]] GameObject& root(std::size_t index) const { return *roots_[index]; }

  // The object that has keyboard focus (an input field), if any.
  [[nodiscard]] GameObject* selected() const { return selected_.get(); }
  void setSelected(GameObject* object) { selected_ = object; }

  void setRenderer(Renderer* renderer) { renderer_ = renderer; }
  // Behaviours currently called each frame, for diagnostics and tests.
  [[nodiscard]] std::size_t updatingCount() const;
  // Objects in the tree (roots and every descendant, inactive ones too), for diagnostics and tests.
  [[nodiscard]] std::size_t objectCount() const;

 private:
  friend class Behaviour;
  friend class GameObject;
  friend class ScreenManager;

  void fixedUpdate() override;
  void update() override;
  void lateUpdate() override;
  void endOfFrame() override;

  void componentAdded(Component& component);
  void refreshActive(GameObject& object);
  void awaken(Behaviour& behaviour);
  void enable(Behaviour& behaviour);
  void disable(Behaviour& behaviour);
  void addToLists(Behaviour& behaviour);
  void removeFromLists(Behaviour& behaviour);
  void dropFromList(Behaviour& behaviour, int list);
  void runStarts();
  template <class Call>
  void runList(int list, const Call& call);
  void compactLists();
  void flushBuild();
  void processDestroys();
  void teardown(GameObject& object);
  void teardownComponent(Component& component);
  void forgetStart(Behaviour& behaviour);
  void unloadScreenObjects();
  std::unique_ptr<GameObject> unlink(GameObject& object);

  FrameLoop loop_;
  RoutineOwner delayedWork_{loop_.routines()};
  Application application_;
  KeyState keys_;
  ScreenManager screens_{*this};
  Vec2 screenSize_;
  Renderer* renderer_ = nullptr;
  std::vector<std::unique_ptr<GameObject>> roots_;
  std::vector<Behaviour*> lists_[3];
  bool listDirty_[3] = {false, false, false};
  std::vector<Behaviour*> startQueue_;
  std::vector<Behaviour*> pendingBuild_;
  int buildDepth_ = 0;
  std::vector<Ref<GameObject>> destroyObjects_;
  std::vector<Ref<Component>> destroyComponents_;
  Ref<GameObject> selected_;
};

}  // namespace tp::engine
