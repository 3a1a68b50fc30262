#pragma once
// An error answer of the REST interface: the HTTP status plus the
// {code, details, hint, message} body every refusal carries.
#include <stdexcept>
#include <string>

#include "common/json_input.hpp"

namespace kg {

struct ApiError : std::runtime_error {
  int status;
  std::string code;
  json details;  // string or null (or an array for ambiguous embeddings)
  json hint;     // string or null

  ApiError(int status, std::string code, const std::string& message,
           json details = nullptr, json hint = nullptr)
      : std::runtime_error(message), status(status), code(std::move(code)),
        details(std::move(details)), hint(std::move(hint)) {}

  ordered_json body() const {
    ordered_json b;
    b["code"] = code;
    b["details"] = details;
    b["hint"] = hint;
    b["message"] = what();
    return b;
  }
};

}  // namespace kg
