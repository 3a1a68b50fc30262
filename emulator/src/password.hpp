#pragma once
// bcrypt password hashes ($2b$ written; $2a$ and $2y$ read as well).
#include <string>

namespace kg::password {

std::string hash(const std::string& plain, int cost = 10);
bool verify(const std::string& plain, const std::string& stored);

}  // namespace kg::password
