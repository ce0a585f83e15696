/*
 * Adds a hook that polls the services by reference, so loop and services must outlive it.
 */
#include "engine/services/loop/ServicesFrameHook.hpp"

namespace tp::engine {

ServicesFrameHook::ServicesFrameHook(FrameLoop& loop, Services& services)
    : loop_(loop), hook_(loop.addFrameHook([&services] { services.poll(); })) {}

ServicesFrameHook::~ServicesFrameHook() { loop_.removeHook(hook_); }

}  // namespace tp::engine
