// Fuzz target: a REST request through query parsing, planning against the
// app's schema (emulator/fuzz/schema.json, the schema cache of the real
// migrations) and SQL rendering.
//
// Input, one field a line: method (GET, POST, PATCH, DELETE or RPC), table
// or function name, the query string as sent (form-encoded), the Prefer,
// Accept and Range headers; the rest is the body.
//
// Refusals (ApiError) are expected; any other exception, a crash or
// undefined behaviour is a finding, and so is a statement whose text does
// not use each of its parameters.
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

#include "http/form_decoding.hpp"
#include "rest/planner.hpp"
#include "rest/query_parser.hpp"
#include "rest/sql_render.hpp"

using namespace kg::rest;

namespace {

SchemaRef schema;

std::string nextLine(std::string_view& in) {
  size_t nl = in.find('\n');
  std::string line(in.substr(0, nl));
  in = nl == std::string_view::npos ? std::string_view() : in.substr(nl + 1);
  return line;
}

void checkParameters(const SqlQuery& q) {
  for (size_t i = 1; i <= q.params.size(); ++i) {
    std::string mark = "$" + std::to_string(i);
    size_t at = q.text.find(mark);
    while (at != std::string::npos && at + mark.size() < q.text.size() &&
           q.text[at + mark.size()] >= '0' && q.text[at + mark.size()] <= '9')
      at = q.text.find(mark, at + 1);
    if (at == std::string::npos) __builtin_trap();
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  std::ifstream in(KG_EMULATOR_SOURCE_ROOT "/emulator/fuzz/schema.json");
  std::stringstream text;
  text << in.rdbuf();
  schema = std::make_shared<const SchemaCache>(SchemaCache::fromIntrospection(kg::json::parse(text.str())));
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view in(reinterpret_cast<const char*>(data), size);
  std::string method = nextLine(in);
  std::string name = nextLine(in);
  std::string query = nextLine(in);
  std::string prefer = nextLine(in);
  std::string accept = nextLine(in);
  std::string range = nextLine(in);
  std::string body(in);
  try {
    Request req = parseRequest(kg::http::queryPairs(query), prefer, accept, method == "GET" ? range : std::string());
    if (method == "GET") checkParameters(renderRead(planRead(req, name, schema)));
    else if (method == "POST") checkParameters(renderMutation(planInsert(req, name, body, schema)));
    else if (method == "PATCH") checkParameters(renderMutation(planUpdate(req, name, body, schema)));
    else if (method == "DELETE") checkParameters(renderMutation(planDelete(req, name, schema)));
    else if (method == "RPC") checkParameters(renderRpc(planRpc(req, name, body, schema)));
  } catch (const kg::ApiError&) {
  }
  return 0;
}
