// Feeds outside bytes to every inbound table-message decoder. A decode may fail, but must
// not crash, and whatever decodes must survive a write and a second read unchanged.
// Seeds: fuzz/rummy_net/corpus.

#include "rummy/net/AnimateDeclare.hpp"
#include "rummy/net/ApplyJodi.hpp"
#include "rummy/net/CardRemove.hpp"
#include "rummy/net/CheckRoom.hpp"
#include "rummy/net/Clock.hpp"
#include "rummy/net/CloseMsg.hpp"
#include "rummy/net/DropPlayer.hpp"
#include "rummy/net/FinishCards.hpp"
#include "rummy/net/FoldRound.hpp"
#include "rummy/net/MadePlay.hpp"
#include "rummy/net/PlayerInfo.hpp"
#include "rummy/net/PlayerLeft.hpp"
#include "rummy/net/PrivateCloseRoom.hpp"
#include "rummy/net/SplitReward.hpp"
#include "rummy/net/TableInfo.hpp"
#include "rummy/net/TableUpdate.hpp"
#include "rummy/net/UpdateFirstTurn.hpp"
#include "rummy/net/UpdateResult.hpp"

#include <boost/json/parse.hpp>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

using namespace Velmora::Rummy;

// Writing a decoded record and reading it back must give the same text again.
template <class T>
void checkRoundTrip(const T& record) {
  const std::string first = tp::json::toJson(record);
  auto again = tp::json::fromJson<T>(first);
  if (!again) {
    std::fprintf(stderr, "written record does not read back: %s\n", first.c_str());
    std::abort();
  }
  const std::string second = tp::json::toJson(*again);
  if (second != first) {
    std::fprintf(stderr, "round trip changed the record:\n%s\n%s\n", first.c_str(), second.c_str());
    std::abort();
  }
}

template <class T>
void decode(const boost::json::value& value) {
  if (auto record = tp::json::fromValue<T>(value)) checkRoundTrip(*record);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  boost::system::error_code ec;
  const boost::json::value value = boost::json::parse(text, ec);
  if (ec) return 0;

  decode<ServerBase>(value);
  decode<TableInfo>(value);
  decode<Clock>(value);
  decode<UpdateResult>(value);
  decode<UpdateFirstTurn>(value);
  decode<SplitReward>(value);
  decode<CloseMsg>(value);
  decode<PrivateCloseRoom>(value);
  decode<PlayerInfo>(value);
  decode<MadePlay>(value);
  decode<CardRemove>(value);
  decode<FinishCards>(value);
  decode<DropPlayer>(value);
  decode<FoldRound>(value);
  decode<PlayerLeft>(value);
  decode<AnimateDeclare>(value);
  decode<ApplyJodi>(value);
  decode<CheckRoom>(value);
  if (auto update = tp::json::fromValue<TableUpdate>(value)) {
    checkRoundTrip(*update);
    // The result panel reads the nested text a second time.
    if (auto shown = tp::json::fromJson<UpdateResult>(update->resultJson)) checkRoundTrip(*shown);
  }
  return 0;
}
