#pragma once
// JSON that comes from outside (request bodies, token parts) and JSON that
// goes out in answers.
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <string_view>

namespace kg {

using json = nlohmann::json;
using ordered_json = nlohmann::ordered_json;

// Arrays and objects may nest this deep in a request body. Copying and
// writing a value recurse once per level, so a body nested hundreds of
// thousands of levels deep would exhaust the thread's stack; no document
// the service stores comes near the bound.
constexpr int kMaxInputDepth = 512;

struct InputTooDeep : std::runtime_error {
  InputTooDeep()
      : std::runtime_error("JSON nested more than " + std::to_string(kMaxInputDepth) + " levels deep") {}
};

// Whether arrays and objects in `text` nest deeper than `limit` (strings
// are skipped; text that is not JSON is left to the parser).
bool nestsDeeperThan(std::string_view text, int limit);

// Parses outside JSON: InputTooDeep when it nests deeper than
// kMaxInputDepth, nlohmann::json::exception when it is not JSON.
nlohmann::json parseInput(std::string_view text);

// The text of an answer body. Database messages may echo bytes of the
// request that are not UTF-8; they are replaced (U+FFFD) instead of
// failing the answer.
template <class Json>
std::string answerText(const Json& body) {
  return body.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace kg
