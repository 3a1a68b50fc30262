/*
 * Builds the HTTP answers: shapeRead and shapeWrite turn a body and a row count into status, body
 * and headers, and shapeError renders an ApiError, such as one databaseError made from an
 * SQLSTATE. Both shapers test the single-object rule first, so any row count but one becomes a 406
 * whatever else was asked.
 */
#include "rest/response.hpp"

#include "common/json_input.hpp"

namespace kg::rest {

// Whole codes come before the two-character classes, and that order matters: 25006 gives 405
// although class 25 gives 500, and 53400 gives 500 although class 53 gives 503. States not listed
// end as 400.
int statusForSqlState(const std::string& s, bool visitor) {
  auto starts = [&](const char* p) { return s.rfind(p, 0) == 0; };
  if (s == "42501") return visitor ? 401 : 403;
  if (s == "23503" || s == "23505") return 409;
  if (s == "25006") return 405;
  if (s == "P0001") return 400;
  if (s == "42883") return 404;
  if (s == "42P01") return 404;
  if (s == "42P17") return 500;
  if (s == "53400") return 500;
  if (starts("08")) return 503;
  if (starts("09")) return 500;
  if (starts("0L") || starts("0P") || starts("28")) return 403;
  if (starts("25") || starts("2D") || starts("38") || starts("39") || starts("3B") ||
      starts("40") || starts("54") || starts("55") || starts("57") || starts("58") ||
      starts("F0") || starts("HV") || starts("P0") || starts("XX"))
    return 500;
  if (starts("53")) return 503;
  return 400;
}

ApiError databaseError(const std::string& sqlstate, const std::string& message,
                       const std::string& detail, const std::string& hint, bool visitor) {
  // Empty texts become JSON null, not empty strings.
  json d = detail.empty() ? json(nullptr) : json(detail);
  json h = hint.empty() ? json(nullptr) : json(hint);
  return ApiError(statusForSqlState(sqlstate, visitor), sqlstate, message, d, h);
}

std::string contentRange(long long offset, long long rows, std::optional<long long> total) {
  std::string t = total ? std::to_string(*total) : "*";
  // Positions are inclusive, so offset 10 with 5 rows gives 10-14. Without rows there is no last
  // position to name.
  if (rows <= 0) return "*/" + t;
  return std::to_string(offset) + "-" + std::to_string(offset + rows - 1) + "/" + t;
}

ApiError singleObjectError(long long rows) {
  return ApiError(406, "PGRST116", "Cannot coerce the result to a single JSON object",
                  "The result contains " + std::to_string(rows) + " rows");
}

namespace {
const char* kSingleType = "application/vnd.pgrst.object+json; charset=utf-8";
}

HttpResponse shapeRead(const std::optional<std::string>& body, long long rows,
                       std::optional<long long> total, long long offset, bool singleObject,
                       bool head) {
  if (singleObject && rows != 1) return shapeError(singleObjectError(rows));
  HttpResponse a;
  a.status = 200;
  // Needs a known total: 12 of 40 rows give 206, all 40 from offset 0 give 200.
  if (total && rows > 0 && (offset > 0 || rows < *total)) a.status = 206;
  a.body = head ? std::string() : body.value_or(singleObject ? "null" : "[]");
  if (singleObject) a.contentType = kSingleType;
  a.headers.emplace_back("Content-Range", contentRange(offset, rows, total));
  return a;
}

HttpResponse shapeWrite(Method method, bool representation, const std::optional<std::string>& body,
                        long long rows, bool singleObject) {
  if (singleObject && rows != 1) return shapeError(singleObjectError(rows));
  HttpResponse a;
  if (representation) {
    a.status = method == Method::Post ? 201 : 200;
    a.body = body.value_or(singleObject ? "null" : "[]");
    if (singleObject) a.contentType = kSingleType;
  } else {
    a.status = method == Method::Post ? 201 : 204;
    // Clears the type since no body is sent.
    a.contentType.clear();
  }
  a.headers.emplace_back("Content-Range", method == Method::Post ? "*/*" : contentRange(0, rows, std::nullopt));
  return a;
}

HttpResponse shapeError(const ApiError& e) {
  HttpResponse a;
  a.status = e.status;
  a.body = answerText(e.body());
  return a;
}

}  // namespace kg::rest
