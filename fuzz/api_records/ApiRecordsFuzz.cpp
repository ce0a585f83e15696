// Feeds outside bytes to every back-end answer decoder and to the amount and count readers.
// A decode may fail and a reader may refuse text with its documented failure, but nothing
// may crash, and whatever decodes must survive a write and a second read unchanged.

#include "api/records/BaseOutput.hpp"
#include "api/records/CreateOrder.hpp"
#include "api/records/GenerateGuestUser.hpp"
#include "api/records/GetGameDetails.hpp"
#include "api/records/GetLatestVersion.hpp"
#include "api/records/GetMessages.hpp"
#include "api/records/GetOfferDetails.hpp"
#include "api/records/GetQueries.hpp"
#include "api/records/GetStats.hpp"
#include "api/records/GetTransactionDetails.hpp"
#include "api/records/GetUserDetails.hpp"
#include "api/records/VerifyOTP.hpp"
#include "app/ValueExtensions.hpp"

#include <boost/json/parse.hpp>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <string_view>

namespace {

using namespace Velmora::APIClasses;

template <class T>
void decode(const boost::json::value& value) {
  auto record = tp::json::fromValue<T>(value);
  if (!record) return;
  const std::string first = tp::json::toJson(*record);
  auto again = tp::json::fromJson<T>(first);
  if (!again || tp::json::toJson(*again) != first) {
    std::fprintf(stderr, "written answer does not read back the same: %s\n", first.c_str());
    std::abort();
  }
}

// The readers' documented failure is an exception of these two kinds; anything else escapes.
template <class F>
void readAmount(F&& read) {
  try {
    read();
  } catch (const std::invalid_argument&) {
  } catch (const std::out_of_range&) {}
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  readAmount([&] { (void)Velmora::ValueExtensions::ToDouble(text); });
  readAmount([&] { (void)Velmora::ValueExtensions::ToInt(text); });
  readAmount([&] { (void)Velmora::ValueExtensions::ToKMBTFormat(text); });
  (void)Velmora::ValueExtensions::ToDoubleOrZero(text);
  (void)Velmora::ValueExtensions::ToIntOrZero(text);

  boost::system::error_code ec;
  const boost::json::value value = boost::json::parse(text, ec);
  if (ec) return 0;
  decode<BaseOutput>(value);
  decode<VerifyOTP_Output>(value);
  decode<GetUserDetails_Output>(value);
  decode<GetStats_Output>(value);
  decode<GetGameDetails_Output>(value);
  decode<GetLatestVersion_Output>(value);
  decode<GetOfferDetails_Output>(value);
  decode<GetTransactionDetails_Output>(value);
  decode<GetMessages_Output>(value);
  decode<GetQueries_Output>(value);
  decode<CreateOrder_Output>(value);
  return 0;
}
