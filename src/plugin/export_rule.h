// The rule by which the export filter keeps the add-on's own files out of exported projects:
// which paths are the add-on's, and when its extension file asks for them to be left out.
// Pure functions of text; any thread.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace corvane {

// The add-on's folder, with its final "/", and its extension file.
inline constexpr std::string_view ADDON_FOLDER = "res://addons/corvane/";
inline constexpr const char *ADDON_EXTENSION_FILE = "res://addons/corvane/corvane.gdextension";

// Whether the path lies in the add-on's folder: it begins with the folder, byte for byte
// (so neither the folder's own path without "/" nor a sibling whose name merely begins with
// the same word does).
bool is_addon_path(std::string_view p_path);

// Whether a key of the extension file's "libraries" section is tagged for the editor: one of
// its "."-separated parts (empty ones included) is exactly "editor".
bool is_editor_library_key(std::string_view p_key);

// Whether the add-on's files stay out of the export, given the keys of the "libraries"
// section in order: yes unless some key is not tagged for the editor (so also with no keys).
bool skips_addon_files(std::span<const std::string> p_library_keys);

} // namespace corvane
