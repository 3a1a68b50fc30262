// The table of built-in interface files and the content hashes that go with
// it. The embedding tool generates one instance of these (embeddedAssets());
// tests build their own small tables.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

namespace kellenglanz {

// One built-in file: its absolute path ("/index.html") and its bytes as one
// brotli stream.
struct EmbeddedFile {
  std::string_view path;
  std::span<const unsigned char> compressed;
};

enum class HashKind { Script, Style };

// A content policy hash source such as 'sha256-...', with the directive
// kind it belongs to.
struct CspHash {
  HashKind kind;
  std::string_view source;
};

// The hashes of one HTML document's inline scripts and styles.
struct DocumentHashes {
  std::string_view path;
  std::span<const CspHash> hashes;
};

struct AssetTable {
  std::span<const EmbeddedFile> files;
  // Hashes that apply to every HTML document (the external scripts of the
  // start document).
  std::span<const CspHash> globalHashes;
  std::span<const DocumentHashes> documentHashes;

  // Exact lookup by absolute path; nullptr when the table has no such file.
  const EmbeddedFile* find(std::string_view path) const {
    for (const auto& f : files)
      if (f.path == path) return &f;
    return nullptr;
  }
  std::span<const CspHash> hashesOf(std::string_view documentPath) const {
    for (const auto& d : documentHashes)
      if (d.path == documentPath) return d.hashes;
    return {};
  }
};

inline constexpr std::size_t kWindowIconSize = 32;
inline constexpr std::size_t kWindowIconBytes = kWindowIconSize * kWindowIconSize * 4;

// Defined by the generated source of the build.
const AssetTable& embeddedAssets();
// The default window icon: 32 x 32 pixels, RGBA, row by row.
std::span<const unsigned char, kWindowIconBytes> windowIconRgba();

}  // namespace kellenglanz
