#pragma once
// Last stage: what the database answered becomes the HTTP answer (status,
// body, Content-Range), and database errors get the interface's status.
#include <optional>
#include <string>

#include "http/response.hpp"
#include "rest/api_error.hpp"

namespace kg::rest {

// HTTP status for a PostgreSQL SQLSTATE; 42501 depends on whether the
// caller is a visitor (401) or signed in (403).
int statusForSqlState(const std::string& sqlstate, bool visitor);

ApiError databaseError(const std::string& sqlstate, const std::string& message,
                       const std::string& detail, const std::string& hint, bool visitor);

// "0-11/*", "*/0", "0-11/40".
std::string contentRange(long long offset, long long rows, std::optional<long long> total);

ApiError singleObjectError(long long rows);

enum class Method { Get, Head, Post, Patch, Delete };

// Read: body is the JSON array (or the single object when asked for).
HttpResponse shapeRead(const std::optional<std::string>& body, long long rows,
                       std::optional<long long> total, long long offset, bool singleObject,
                       bool head);
// Write answers: with a representation like a read, otherwise no body.
HttpResponse shapeWrite(Method method, bool representation, const std::optional<std::string>& body,
                        long long rows, bool singleObject);
HttpResponse shapeError(const ApiError& e);

}  // namespace kg::rest
