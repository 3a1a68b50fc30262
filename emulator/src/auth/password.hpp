#pragma once
// bcrypt password hashes ($2b$ written; $2a$ and $2y$ read as well).
#include <string>

namespace kg::password {

std::string hash(const std::string& plain, int cost = 10);
// False for a plain text holding NUL (bcrypt would read only up to it).
bool verify(const std::string& plain, const std::string& stored);
// Whether stored has the form of a bcrypt hash ("$2a$", "$2b$", "$2y$").
bool looksLikeHash(const std::string& stored);

}  // namespace kg::password
