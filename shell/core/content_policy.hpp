// Content security policy text: parsing the configured policy into
// directives and writing it back with the content hashes of a document.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "assets.hpp"

namespace kellenglanz::csp {

struct Directive {
  std::string name;
  std::vector<std::string> sources;
};

// Splits a policy into directives (at ";") and sources (at blanks). Empty
// directives are dropped.
std::vector<Directive> parse(std::string_view policy);

// Directives joined by "; ", each its name and its sources separated by
// blanks.
std::string serialize(const std::vector<Directive>& directives);

// The policy of one HTML document: the configured policy with the given
// hashes added to script-src or style-src. A directive that receives
// hashes also gets 'self' if it lacks it (and is created when the policy
// has none).
std::string forDocument(std::string_view configuredPolicy, std::span<const CspHash> globalHashes,
                        std::span<const CspHash> documentHashes);

// The configured policy of the program for the given backend origin
// pattern.
std::string configuredPolicy(std::string_view backendOriginPattern);

}  // namespace kellenglanz::csp
