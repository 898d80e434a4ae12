// The .gdextension file: an INI-like text with [configuration] and [libraries] sections.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "standin/engine.h"

namespace standin {

struct GdextensionFile {
	std::map<std::string, std::vector<std::pair<std::string, std::string>>> sections; // keys in file order

	std::optional<std::string> get(const std::string &p_section, const std::string &p_key) const;
	// The first [libraries] entry whose dot-separated feature tags are all in features.
	std::optional<std::string> library_for(const std::set<std::string> &p_features) const;
};

// nullopt when the text is not a well-formed file (a key outside a section, a broken header).
std::optional<GdextensionFile> parse_gdextension(const std::string &p_text);
// The feature tags of this platform under the configuration ("linux", "x86_64", "editor" ...).
std::set<std::string> platform_features(const EngineConfig &p_cfg);

} // namespace standin
