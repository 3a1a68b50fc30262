#pragma once
#include "backend.hpp"

namespace kg {

// /rest/v1/<path>: tables, views and rpc/<function>.
HttpResponse handleRest(Backend& backend, const Caller& caller, const HttpRequest& req);

}  // namespace kg
