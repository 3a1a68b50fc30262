#pragma once
#include "context.hpp"

namespace kg {

// /auth/v1/<path>: signup, token, logout, user, health, settings.
HttpResponse handleAuth(Context& ctx, const HttpRequest& req);

// The auth error body: {code, error_code, msg}.
HttpResponse authError(int status, const std::string& code, const std::string& message);

}  // namespace kg
