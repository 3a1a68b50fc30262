#pragma once
#include "context.hpp"

namespace kg {

// /auth/v1/<path>: signup, token, logout, user, health, settings.
HttpResponse handleAuth(Context& ctx, const HttpRequest& req);

}  // namespace kg
