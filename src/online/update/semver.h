// Semantic-version order (semver.org, section 11), for the update check.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrium::update {

struct SemVer {
    unsigned long long major = 0, minor = 0, patch = 0;
    std::vector<std::string> pre;  // pre-release identifiers; build metadata is dropped
};

// "1.2.3", "v1.2.3-rc.1+build"; nullopt when the text is not a version.
std::optional<SemVer> parse_semver(std::string_view text);

// <0, 0, >0 as a is lower than, equal to or higher than b.
int compare_semver(const SemVer& a, const SemVer& b);

}  // namespace kestrium::update
