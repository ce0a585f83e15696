#pragma once

namespace tp::engine {

// How the device reports it can reach the internet; any value but NotReachable counts as online.
enum class NetworkReachability { NotReachable, ViaCarrierDataNetwork, ViaLocalAreaNetwork };

}  // namespace tp::engine
