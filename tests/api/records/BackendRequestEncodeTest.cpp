// Request bodies as the back end receives them: every field, declared order, exact names.

#include "api/records/CreateOrder.hpp"
#include "api/records/CreateQuery.hpp"
#include "api/records/CreateWithdrawal.hpp"
#include "api/records/EmptyInput.hpp"
#include "api/records/GenerateOTP.hpp"
#include "api/records/UpdateOrder.hpp"
#include "api/records/UpdateUserDetails.hpp"
#include "api/records/ValidateReferral.hpp"
#include "api/records/VerifyOTP.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace Velmora::APIClasses;
using tp::json::toJson;

// The inputs are filled by position, so the values in braces follow the fields' declared order,
// and reordering a record's fields changes both the meaning of a row and the body it yields. Unset
// fields are still written, as "" or 0. In the raw expected strings \" and \n are the
// two-character JSON escapes, while in the ordinary input literals they are a real quote and a
// real line break.
TEST(BackendRequestEncode, BodiesOfEveryEndpointWithOne) {
  // Each body is encoded while the table is being built; the loop below only compares.
  const struct {
    const char* endpoint;
    std::string body;
    const char* expected;
  } cases[] = {
      {"GenerateOtp", toJson(GenerateOTP_Input{"9876543210"}), R"({"mobile":"9876543210"})"},
      {"VerifyOtp", toJson(VerifyOTP_Input{"9876543210", "4321", ""}),
       R"({"mobile":"9876543210","otp":"4321","referralCode":""})"},
      {"ValidateReferral", toJson(ValidateReferral_Input{"REF-77"}), R"({"referralCode":"REF-77"})"},
      {"UpdateUserDetails", toJson(UpdateUserDetails_Input{"u-42", "Asha \"A\"", 3, "12 Lane", "Goa", "a@b.in"}),
       R"({"userId":"u-42","userName":"Asha \"A\"","avatarId":3,"address":"12 Lane","state":"Goa","emailId":"a@b.in"})"},
      {"UpdateUserDetails unset", toJson(UpdateUserDetails_Input{}),
       R"({"userId":"","userName":"","avatarId":0,"address":"","state":"","emailId":""})"},
      {"CreateQuery", toJson(CreateQuery_Input{"Refund", "Line one\nline two", "u-42"}),
       R"({"title":"Refund","description":"Line one\nline two","gameUserId":"u-42"})"},
      {"CreateWithdrawal", toJson(CreateWithdrawal_Input{"u-42", "", 250}),
       R"({"userId":"u-42","upiId":"","amount":250.0})"},
      {"CreateOrder", toJson(CreateOrder_Input{"u-42", 99.5}), R"({"userId":"u-42","amount":99.5})"},
      // The back end reads an amount's text and takes no exponent: round lakhs stay plain.
      {"CreateOrder of a lakh", toJson(CreateOrder_Input{"u-42", 100000}), R"({"userId":"u-42","amount":100000.0})"},
      {"CreateWithdrawal of ten lakh", toJson(CreateWithdrawal_Input{"u-42", "", 1e6}),
       R"({"userId":"u-42","upiId":"","amount":1000000.0})"},
      {"UpdateOrder", toJson(UpdateOrder_Input{17, "T-1", "P-2"}), R"({"orderId":17,"txnId":"T-1","paymentId":"P-2"})"},
      {"every other endpoint", toJson(EmptyInput{}), "{}"},
  };
  // The whole text is compared, so an added space, a reordered key or 250 in place of 250.0 fails.
  // The endpoint is only a label for the failure message.
  for (const auto& c : cases) EXPECT_EQ(c.body, c.expected) << c.endpoint;
}

}  // namespace
