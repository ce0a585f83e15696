#pragma once
// Guest sign-in (POST Login/GenerateGuestUser, body {}). Its answer has the shape of the
// one-time password answer: the new user id and session token.

#include "api/records/VerifyOTP.hpp"

namespace Velmora::APIClasses {

using GenerateGuestUser_Output = VerifyOTP_Output;

}  // namespace Velmora::APIClasses
