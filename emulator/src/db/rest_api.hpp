#pragma once
#include "context.hpp"

namespace kg {

// /rest/v1/<path>: tables, views and rpc/<function>.
HttpResponse handleRest(Context& ctx, const Caller& caller, const HttpRequest& req);

}  // namespace kg
