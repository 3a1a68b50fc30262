#pragma once
#include "backend.hpp"

namespace kg {

// /auth/v1/<path>: signup, token, logout, user, health, settings.
HttpResponse handleAuth(Backend& backend, const HttpRequest& req);

}  // namespace kg
