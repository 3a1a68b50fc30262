// Build tool: turns the front-end build output and the logos into the
// generated source of the asset table. Every file is compressed with
// brotli; the content hashes of the start document's scripts are computed
// from the bytes that decompressing the embedded stream gives back, so the
// table, the start document's references and the hashes always agree. Any
// disagreement (a referenced file missing, an inline script or style
// element, a stream that does not round-trip) stops the build.
//
//   kg-embed-assets --ui <vite output folder> [--file </path>=<file>]...
//                   --icon <32x32 RGBA file> --out <generated .cpp>
#include <openssl/evp.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "assets.hpp"
#include "brotli_codec.hpp"

namespace fs = std::filesystem;
using kellenglanz::HashKind;

namespace {

[[noreturn]] void fail(const std::string& what) { throw std::runtime_error(what); }

std::string readFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  if (!in) fail("cannot read " + p.string());
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string sha256Source(const std::string& bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  if (!EVP_Digest(bytes.data(), bytes.size(), digest, &len, EVP_sha256(), nullptr)) fail("SHA-256 failed");
  unsigned char b64[4 * ((EVP_MAX_MD_SIZE + 2) / 3) + 1];
  const int n = EVP_EncodeBlock(b64, digest, static_cast<int>(len));
  return "'sha256-" + std::string(reinterpret_cast<char*>(b64), static_cast<std::size_t>(n)) + "'";
}

std::string lower(std::string s) {
  for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

struct Tag {
  std::string name;
  std::map<std::string, std::string> attributes;
  std::string content;  // for script and style: the text up to the end tag
};

// The script, style and link tags of an HTML document, with attributes.
std::vector<Tag> scanTags(const std::string& html) {
  static const std::regex tagRe(R"(<(script|style|link)\b([^>]*)>)", std::regex::icase);
  static const std::regex attrRe(R"(([^\s=/>]+)(?:\s*=\s*("[^"]*"|'[^']*'|[^\s>]+))?)");
  std::vector<Tag> tags;
  for (auto it = std::sregex_iterator(html.begin(), html.end(), tagRe); it != std::sregex_iterator(); ++it) {
    Tag tag{lower((*it)[1]), {}, {}};
    const std::string attrs = (*it)[2];
    for (auto a = std::sregex_iterator(attrs.begin(), attrs.end(), attrRe); a != std::sregex_iterator(); ++a) {
      std::string value = (*a)[2];
      if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'')) value = value.substr(1, value.size() - 2);
      tag.attributes[lower((*a)[1])] = value;
    }
    if (tag.name != "link") {
      const auto start = static_cast<std::size_t>(it->position(0) + it->length(0));
      const auto end = lower(html).find("</" + tag.name, start);
      if (end == std::string::npos) fail("<" + tag.name + "> without end tag");
      tag.content = html.substr(start, end - start);
    }
    tags.push_back(std::move(tag));
  }
  return tags;
}

struct Entry {
  std::string path;
  std::string plain;
  std::string compressed;
};

struct Hash {
  HashKind kind;
  std::string source;
};

void writeBytes(std::ostream& out, const std::string& name, const std::string& bytes) {
  out << "alignas(16) const unsigned char " << name << "[] = {";
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i % 24 == 0) out << "\n ";
    out << static_cast<unsigned>(static_cast<unsigned char>(bytes[i])) << ',';
  }
  if (bytes.empty()) out << "0";
  out << "\n};\n";
}

std::string cppString(const std::string& s) {
  std::string out = "\"";
  for (unsigned char c : s) {
    if (c == '"' || c == '\\') { out += '\\'; out += static_cast<char>(c); }
    else if (c < 0x20 || c > 0x7E) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\%03o", c);
      out += buf;
    } else out += static_cast<char>(c);
  }
  return out + "\"";
}

}  // namespace

int main(int argc, char** argv) try {
  fs::path uiDir, iconFile, outFile;
  std::vector<std::pair<std::string, fs::path>> extra;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto next = [&]() -> std::string {
      if (i + 1 >= argc) fail(a + " needs a value");
      return argv[++i];
    };
    if (a == "--ui") uiDir = next();
    else if (a == "--icon") iconFile = next();
    else if (a == "--out") outFile = next();
    else if (a == "--file") {
      const std::string v = next();
      const auto eq = v.find('=');
      if (eq == std::string::npos || v.empty() || v[0] != '/') fail("--file wants </path>=<file>, got " + v);
      extra.emplace_back(v.substr(0, eq), v.substr(eq + 1));
    } else fail("unknown argument " + a);
  }
  if (uiDir.empty() || iconFile.empty() || outFile.empty()) fail("usage: --ui DIR [--file /PATH=FILE]... --icon FILE --out FILE");

  // Collect the files.
  std::map<std::string, Entry> entries;
  auto add = [&](const std::string& path, const fs::path& file) {
    if (entries.count(path)) fail("two files for " + path);
    entries[path] = Entry{path, readFile(file), {}};
  };
  if (!fs::is_directory(uiDir)) fail("no front-end build output in " + uiDir.string());
  for (const auto& f : fs::recursive_directory_iterator(uiDir))
    if (f.is_regular_file()) add("/" + fs::relative(f.path(), uiDir).generic_string(), f.path());
  for (const auto& [path, file] : extra) add(path, file);
  if (!entries.count("/index.html")) fail("the front-end build produced no index.html");

  // Compress each file and take back what decompression yields: that is
  // what the handler will serve, so hashes are taken from it.
  for (auto& [path, e] : entries) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(e.plain.data());
    e.compressed = kellenglanz::brotli::compress({bytes, e.plain.size()});
    const auto* cbytes = reinterpret_cast<const unsigned char*>(e.compressed.data());
    const auto back = kellenglanz::brotli::decompress({cbytes, e.compressed.size()});
    if (!back || *back != e.plain) fail("brotli stream of " + path + " does not decompress to its file");
    e.plain = *back;
  }

  // The documents: their references must exist, inline code is refused.
  std::vector<Hash> global;
  std::map<std::string, std::vector<Hash>> perDocument;
  for (const auto& [path, e] : entries) {
    if (!path.ends_with(".html")) continue;
    auto& own = perDocument[path];
    for (const auto& tag : scanTags(e.plain)) {
      auto ref = [&](const char* attr) -> std::string {
        auto it = tag.attributes.find(attr);
        return it == tag.attributes.end() ? std::string() : it->second;
      };
      if (tag.name == "style") fail(path + ": inline <style> elements are not allowed (use the style sheet)");
      if (tag.name == "script") {
        const std::string src = ref("src");
        if (src.empty()) fail(path + ": inline <script> elements are not allowed");
        if (src[0] != '/' || src.starts_with("//")) fail(path + ": script " + src + " is not a built-in path");
        const auto target = entries.find(src);
        if (target == entries.end()) fail(path + ": script " + src + " is not in the asset table");
        Hash h{HashKind::Script, sha256Source(target->second.plain)};
        auto& list = path == "/index.html" ? global : own;
        if (std::none_of(list.begin(), list.end(), [&](const Hash& x) { return x.source == h.source; })) list.push_back(h);
      }
      if (tag.name == "link") {
        const std::string href = ref("href");
        if (!href.empty() && href[0] == '/' && !href.starts_with("//") && !entries.count(href))
          fail(path + ": link " + href + " is not in the asset table");
      }
    }
  }
  if (global.empty()) fail("/index.html loads no script");

  const std::string icon = readFile(iconFile);
  if (icon.size() != kellenglanz::kWindowIconBytes)
    fail("window icon " + iconFile.string() + " has " + std::to_string(icon.size()) + " bytes, expected " +
         std::to_string(kellenglanz::kWindowIconBytes) + " (32 x 32 RGBA)");

  // Write the source.
  std::ostringstream out;
  out << "// Generated by kg-embed-assets. Do not edit.\n#include \"assets.hpp\"\n\nnamespace kellenglanz {\nnamespace {\n\n";
  std::size_t index = 0;
  for (const auto& [path, e] : entries) writeBytes(out, "file" + std::to_string(index++), e.compressed);
  writeBytes(out, "icon", icon);
  out << "\nconst EmbeddedFile kFiles[] = {\n";
  index = 0;
  for (const auto& [path, e] : entries)
    out << "  {" << cppString(path) << ", file" << index++ << "},  // " << e.plain.size() << " bytes plain\n";
  out << "};\n\n";
  auto writeHashes = [&](const std::string& name, const std::vector<Hash>& list) {
    out << "const CspHash " << name << "[] = {\n";
    for (const auto& h : list)
      out << "  {HashKind::" << (h.kind == HashKind::Script ? "Script" : "Style") << ", " << cppString(h.source) << "},\n";
    out << "};\n";
    return list.size();
  };
  const std::size_t globalCount = writeHashes("kGlobalHashes", global);
  index = 0;
  std::vector<std::size_t> sizes;
  for (const auto& [path, list] : perDocument) {
    if (list.empty()) sizes.push_back(0);
    else sizes.push_back(writeHashes("kDocument" + std::to_string(index), list));
    ++index;
  }
  out << "\nconst DocumentHashes kDocuments[] = {\n";
  index = 0;
  for (const auto& [path, list] : perDocument) {
    out << "  {" << cppString(path) << ", ";
    if (sizes[index]) out << "kDocument" << index;
    else out << "{}";
    out << "},\n";
    ++index;
  }
  out << "};\n\nconst AssetTable kTable{kFiles, std::span<const CspHash>(kGlobalHashes, " << globalCount
      << "), kDocuments};\n\n}  // namespace\n\n"
      << "const AssetTable& embeddedAssets() { return kTable; }\n"
      << "std::span<const unsigned char, kWindowIconBytes> windowIconRgba() {\n"
      << "  return std::span<const unsigned char, kWindowIconBytes>(icon, kWindowIconBytes);\n}\n\n"
      << "}  // namespace kellenglanz\n";

  fs::create_directories(outFile.parent_path());
  const fs::path tmp = outFile.string() + ".tmp";
  {
    std::ofstream f(tmp, std::ios::binary);
    f << out.str();
    if (!f) fail("cannot write " + tmp.string());
  }
  fs::rename(tmp, outFile);

  std::size_t plain = 0, packed = 0;
  for (const auto& [path, e] : entries) {
    plain += e.plain.size();
    packed += e.compressed.size();
  }
  std::cout << "kg-embed-assets: " << entries.size() << " files, " << plain << " bytes plain, " << packed
            << " bytes compressed; script hash " << global.front().source << "\n";
  return 0;
} catch (const std::exception& e) {
  std::cerr << "kg-embed-assets: " << e.what() << "\n";
  return 1;
}
