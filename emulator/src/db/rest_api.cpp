// A REST request (/rest/v1/<table> or rpc/<function>) becomes SQL and its
// answer in these stages; the first three and the last are the REST library
// (rest/), which knows neither the database nor the HTTP server, and this
// file runs them against the database:
//   1. request   rest/query_parser.cpp  the decoded query string and the
//                Prefer, Accept and Range headers become a Request (select
//                tree, filters, order, paging, preferences);
//   2. plan      rest/planner.cpp       the Request checked against the
//                cached schema (rest/schema_cache.cpp): every table, column,
//                relationship and function it names is looked up, and a
//                name the cache does not know reloads the cache once;
//   3. SQL       rest/sql_render.cpp    the plan becomes one statement, its
//                values bound parameters ($1, $2, ...), never in the text;
//   4. run       this file              one transaction on the REST pool:
//                the caller's role and claims (backend.cpp), then the
//                statement, as the caller, so the row-level policies apply;
//   5. response  rest/response.cpp      rows, counts and database errors
//                become the HttpResponse (status, body, Content-Range).
// A refusal at any stage is an ApiError (rest/api_error.hpp), answered in
// the interface's error form.
#include "db/rest_api.hpp"

#include "common/log.hpp"
#include "rest/planner.hpp"
#include "rest/query_parser.hpp"
#include "rest/response.hpp"
#include "rest/sql_render.hpp"

namespace kg {
namespace {

using namespace kg::rest;

bool schemaMiss(const ApiError& e) {
  return e.code == "PGRST205" || e.code == "PGRST202" || e.code == "PGRST200" || e.code == "42703" ||
         e.code == "PGRST204";
}

// Plans with the current schema cache; when the request names something
// the cache does not know, reloads it once (the schema may have changed).
// The plan keeps the cache it was made with, whatever reloads follow.
template <class F>
auto withSchema(Backend& backend, F&& plan) {
  try {
    return plan(backend.schema());
  } catch (const ApiError& e) {
    if (!schemaMiss(e) || !backend.reloadSchemaIfStale()) throw;
  }
  return plan(backend.schema());
}

// Opens the transaction, sets the caller and runs the statement in one
// round trip; with `commit` the transaction ends in the same round trip.
// A transaction left open by an error is rolled back when the connection
// goes back to the pool.
pg::Result runStatement(Backend& backend, pg::Connection& conn, const Caller& caller, const HttpRequest& req,
                        const std::string& path, const SqlQuery& q, bool readOnly, bool commit) {
  std::vector<pg::Connection::Statement> batch;
  batch.push_back({readOnly ? "BEGIN READ ONLY" : "BEGIN", {}});
  batch.push_back(callerStatement(caller, req.method, path, backend.statementTimeout(caller.role)));
  batch.push_back({q.text, std::vector<pg::Param>(q.params.begin(), q.params.end())});
  if (commit) batch.push_back({"COMMIT", {}});
  return conn.pipeline(batch)[2];
}

// Commits what deciding accepts; when it throws, nothing is committed.
template <class F>
HttpResponse finish(pg::Connection& conn, F&& decide) {
  HttpResponse a = decide();
  conn.exec("COMMIT");
  return a;
}

HttpResponse run(Backend& backend, const Caller& caller, const HttpRequest& req) {
  bool read = req.method == "GET" || req.method == "HEAD";
  std::string profile = read ? req.header("accept-profile") : req.header("content-profile");
  if (!profile.empty() && profile != "public")
    throw ApiError(406, "PGRST106", "The schema must be one of the following: public");

  Request parsed = parseRequest(req.params, req.header("prefer"), req.header("accept"),
                                read ? req.header("range") : std::string());
  if (req.path.empty() || req.path.find('/') != std::string::npos) {
    if (req.path.rfind("rpc/", 0) != 0 || req.path.size() <= 4)
      throw ApiError(404, "PGRST125", "Invalid path specified in request URL");
  }

  // Function calls.
  if (req.path.rfind("rpc/", 0) == 0) {
    if (req.method != "POST")
      throw ApiError(405, "PGRST101", "Only POST is supported for function calls here");
    std::string name = req.path.substr(4);
    RpcPlan plan = withSchema(backend, [&](const SchemaRef& c) { return planRpc(parsed, name, req.body, c); });
    SqlQuery q = renderRpc(plan);
    auto lease = backend.restPool->acquire();
    auto r = runStatement(backend, *lease, caller, req, "/rpc/" + name, q, false, false);
    return finish(*lease, [&] {
      if (plan.function->returns == Function::Returns::Void) {
        HttpResponse a;
        a.status = 204;
        a.contentType.clear();
        return a;
      }
      auto body = r.optText(0, 0);
      long long rows = r.isNull(0, 1) ? 0 : std::stoll(r.text(0, 1));
      if (plan.singleObject && rows != 1) throw singleObjectError(rows);
      HttpResponse a;
      a.body = body.value_or("null");
      if (plan.singleObject) a.contentType = "application/vnd.pgrst.object+json; charset=utf-8";
      return a;
    });
  }

  const std::string& table = req.path;
  if (read) {
    ReadPlan plan = withSchema(backend, [&](const SchemaRef& c) { return planRead(parsed, table, c); });
    capRows(plan.root, backend.options.maxRows);
    SqlQuery q = renderRead(plan);
    auto lease = backend.restPool->acquire();
    auto r = runStatement(backend, *lease, caller, req, "/" + table, q, true, true);
    long long rows = std::stoll(r.text(0, 1));
    std::optional<long long> total;
    if (!r.isNull(0, 2)) total = std::stoll(r.text(0, 2));
    return shapeRead(r.optText(0, 0), rows, total, plan.root.offset.value_or(0), plan.singleObject,
                     req.method == "HEAD");
  }

  MutationPlan plan;
  Method method;
  if (req.method == "POST") {
    method = Method::Post;
    plan = withSchema(backend, [&](const SchemaRef& c) { return planInsert(parsed, table, req.body, c); });
  } else if (req.method == "PATCH") {
    method = Method::Patch;
    plan = withSchema(backend, [&](const SchemaRef& c) { return planUpdate(parsed, table, req.body, c); });
    if (plan.filters.empty()) throw ApiError(400, "21000", "UPDATE requires a WHERE clause");
  } else if (req.method == "DELETE") {
    method = Method::Delete;
    plan = withSchema(backend, [&](const SchemaRef& c) { return planDelete(parsed, table, c); });
    if (plan.filters.empty()) throw ApiError(400, "21000", "DELETE requires a WHERE clause");
  } else {
    throw ApiError(405, "PGRST101", "Unsupported HTTP method: " + req.method);
  }
  if (plan.emptyInsert || (plan.kind == MutationPlan::Kind::Update && plan.columns.empty()))
    return shapeWrite(method, plan.returnRepresentation, std::string("[]"), 0, false);

  SqlQuery q = renderMutation(plan);
  auto lease = backend.restPool->acquire();
  auto r = runStatement(backend, *lease, caller, req, "/" + table, q, false, false);
  return finish(*lease, [&] {
    std::optional<std::string> body;
    long long rows;
    if (plan.returnRepresentation) {
      body = r.optText(0, 0);
      rows = std::stoll(r.text(0, 1));
    } else {
      rows = r.affected();
    }
    // A single-object write that touched another number of rows is undone.
    if (plan.singleObject && rows != 1) throw singleObjectError(rows);
    return shapeWrite(method, plan.returnRepresentation, body, rows, plan.singleObject);
  });
}

}  // namespace

HttpResponse handleRest(Backend& backend, const Caller& caller, const HttpRequest& req) {
  try {
    return run(backend, caller, req);
  } catch (const ApiError& e) {
    return shapeError(e);
  } catch (const pg::Unavailable& e) {
    logLine("rest: database unavailable: " + e.internal);
    bool busy = e.reason == pg::Unavailable::Reason::PoolTimeout;
    return shapeError(ApiError(503, busy ? "PGRST003" : "PGRST000", e.what()));
  } catch (const pg::Error& e) {
    return shapeError(databaseError(e.sqlstate, e.what(), e.detail, e.hint, caller.visitor()));
  }
}

}  // namespace kg
