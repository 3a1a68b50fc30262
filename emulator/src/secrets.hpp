#pragma once
// Random values and the secrets kept in the data folder (mode 0600).
#include <filesystem>
#include <string>

namespace kg::secrets {

std::string randomBytes(size_t n);
// Letters and digits only.
std::string randomToken(size_t length);
std::string uuid4();
// Reads the secret at path, or writes a fresh one made by make() first.
std::string loadOrCreate(const std::filesystem::path& path, const std::string& fresh);

}  // namespace kg::secrets
