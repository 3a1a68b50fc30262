#pragma once
// Random values and the secrets kept in the data folder (mode 0600).
#include <filesystem>
#include <string>

namespace kg::secrets {

std::string randomBytes(size_t n);
// Letters and digits only.
std::string randomToken(size_t length);
std::string uuid4();
// Reads the secret at path, or writes `fresh` there first.
std::string loadOrCreate(const std::filesystem::path& path, const std::string& fresh);
// Replaces the file at path with content, readable by its owner only.
void writePrivate(const std::filesystem::path& path, const std::string& content);

}  // namespace kg::secrets
