#pragma once

#include <functional>

namespace tp::engine {

class GameObject;
class World;

// A template builds a subtree on the root object World::instantiate makes for it (name it,
// add children and components). Life calls wait until the whole template is built.
using Template = std::function<void(GameObject& root)>;

// A screen builder makes a screen's root objects (usually "Canvas" and its controllers).
using ScreenBuilder = std::function<void(World& world)>;

}  // namespace tp::engine
