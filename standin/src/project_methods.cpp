// Engine classes about the project: ProjectSettings.localize_path, GDExtensionManager (the
// loaded extensions) and ConfigFile (the engine's configuration-file format, which extension
// files use).
#include <cctype>
#include <fstream>
#include <sstream>

#include "engine_impl.h"
#include "world_state.h"

namespace standin {

using namespace rt;

namespace {

constexpr int64_t ERR_OK = 0;
constexpr int64_t ERR_FILE_NOT_FOUND = 7;
constexpr int64_t ERR_FILE_CANT_OPEN = 12;
constexpr int64_t ERR_PARSE_ERROR = 43;
constexpr int64_t LOAD_STATUS_OK = 0;
constexpr int64_t LOAD_STATUS_NOT_LOADED = 3;

std::string text_arg(EngineCall &p_c, size_t p_i) {
	const Value &v = p_c.args[p_i];
	if (v.is<StringName>()) {
		return v.as<StringName>().name;
	}
	return v.is<std::string>() ? v.as_string() : v.to_string();
}

std::string project_dir_text(const EngineImpl &p_e) {
	std::string dir = (p_e.cfg.project_dir.empty() ? std::filesystem::current_path() : p_e.cfg.project_dir).string();
	while (dir.size() > 1 && dir.back() == '/') {
		dir.pop_back();
	}
	return dir;
}

// A resource path to the file it names; other paths stay.
std::string file_of(const EngineImpl &p_e, const std::string &p_path) {
	if (p_path.starts_with("res://")) {
		return project_dir_text(p_e) + "/" + p_path.substr(6);
	}
	return p_path;
}

void record(EngineImpl &p_e, const Object *p_self, const std::string &p_method, const std::string &p_args = {}) {
	p_e.world.editor.calls.push_back(p_self->name + "." + p_method + "(" + p_args + ")");
}

// --- the configuration-file text ------------------------------------------------------

class ConfigParser {
public:
	explicit ConfigParser(const std::string &p_text) : text(p_text) {}

	std::optional<ConfigFileData> parse() {
		ConfigFileData data;
		std::vector<std::pair<std::string, Value>> *section = nullptr;
		while (skip_blank(), pos < text.size()) {
			if (text[pos] == '[') {
				const size_t end = text.find(']', pos);
				if (end == std::string::npos) {
					return std::nullopt;
				}
				const std::string name = text.substr(pos + 1, end - pos - 1);
				pos = end + 1;
				section = &section_named(data, name);
				continue;
			}
			std::optional<std::string> key = parse_key();
			if (!key) {
				return std::nullopt;
			}
			skip_space();
			std::optional<Value> value = parse_value();
			if (!value) {
				return std::nullopt;
			}
			// Keys before any section belong to the section named "".
			if (!section) {
				section = &section_named(data, "");
			}
			assign(*section, *key, std::move(*value));
		}
		return data;
	}

private:
	static std::vector<std::pair<std::string, Value>> &section_named(
			ConfigFileData &r_data, const std::string &p_name) {
		for (auto &[name, keys] : r_data.sections) {
			if (name == p_name) {
				return keys;
			}
		}
		r_data.sections.emplace_back(p_name, std::vector<std::pair<std::string, Value>>{});
		return r_data.sections.back().second;
	}

	static void assign(std::vector<std::pair<std::string, Value>> &r_keys, const std::string &p_key, Value p_value) {
		for (auto &[key, value] : r_keys) {
			if (key == p_key) {
				value = std::move(p_value);
				return;
			}
		}
		r_keys.emplace_back(p_key, std::move(p_value));
	}

	// Spaces, line ends and comment lines (";" or "#" to the end of the line).
	void skip_blank() {
		while (pos < text.size()) {
			const char c = text[pos];
			if (c == ';' || c == '#') {
				const size_t end = text.find('\n', pos);
				pos = end == std::string::npos ? text.size() : end + 1;
			} else if (std::isspace(static_cast<unsigned char>(c))) {
				++pos;
			} else {
				return;
			}
		}
	}

	void skip_space() {
		while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t')) {
			++pos;
		}
	}

	std::optional<std::string> parse_key() {
		if (text[pos] == '"') {
			auto quoted = parse_string();
			skip_space();
			if (!quoted || pos >= text.size() || text[pos] != '=') {
				return std::nullopt;
			}
			++pos;
			return quoted;
		}
		const size_t eq = text.find_first_of("=\n", pos);
		if (eq == std::string::npos || text[eq] != '=') {
			return std::nullopt;
		}
		std::string key = text.substr(pos, eq - pos);
		while (!key.empty() && std::isspace(static_cast<unsigned char>(key.back()))) {
			key.pop_back();
		}
		pos = eq + 1;
		return key.empty() ? std::nullopt : std::optional<std::string>(key);
	}

	std::optional<std::string> parse_string() {
		++pos; // the opening quote
		std::string out;
		while (pos < text.size() && text[pos] != '"') {
			char c = text[pos++];
			if (c == '\\' && pos < text.size()) {
				const char e = text[pos++];
				c = e == 'n' ? '\n' : e == 't' ? '\t' : e == 'r' ? '\r' : e;
			}
			out.push_back(c);
		}
		if (pos >= text.size()) {
			return std::nullopt;
		}
		++pos; // the closing quote
		return out;
	}

	std::optional<Value> parse_value() {
		skip_blank();
		if (pos >= text.size()) {
			return std::nullopt;
		}
		const char c = text[pos];
		if (c == '"') {
			auto s = parse_string();
			return s ? std::optional<Value>(Value(*s)) : std::nullopt;
		}
		if ((c == '&' || c == '^') && pos + 1 < text.size() && text[pos + 1] == '"') {
			++pos;
			auto s = parse_string();
			if (!s) {
				return std::nullopt;
			}
			return c == '&' ? Value(StringName{ *s }) : Value(NodePath{ *s });
		}
		if (c == '[') {
			return parse_list(']', [](Array &r_a, Value p_v) { r_a.items.push_back(std::move(p_v)); });
		}
		if (c == '{') {
			return parse_dictionary();
		}
		if (c == '-' || c == '+' || c == '.' || std::isdigit(static_cast<unsigned char>(c))) {
			return parse_number();
		}
		return parse_word();
	}

	template <typename Add>
	std::optional<Value> parse_list(char p_close, Add p_add) {
		++pos;
		Array array;
		while (true) {
			skip_blank();
			if (pos < text.size() && text[pos] == p_close) {
				++pos;
				return Value(std::move(array));
			}
			auto v = parse_value();
			if (!v) {
				return std::nullopt;
			}
			p_add(array, std::move(*v));
			skip_blank();
			if (pos < text.size() && text[pos] == ',') {
				++pos;
			} else if (pos >= text.size() || text[pos] != p_close) {
				return std::nullopt;
			}
		}
	}

	std::optional<Value> parse_dictionary() {
		++pos;
		Dictionary dict;
		while (true) {
			skip_blank();
			if (pos < text.size() && text[pos] == '}') {
				++pos;
				return Value(std::move(dict));
			}
			auto key = parse_value();
			skip_blank();
			if (!key || pos >= text.size() || text[pos] != ':') {
				return std::nullopt;
			}
			++pos;
			auto value = parse_value();
			if (!value) {
				return std::nullopt;
			}
			dict.items.emplace_back(std::move(*key), std::move(*value));
			skip_blank();
			if (pos < text.size() && text[pos] == ',') {
				++pos;
			} else if (pos >= text.size() || text[pos] != '}') {
				return std::nullopt;
			}
		}
	}

	std::optional<Value> parse_number() {
		const size_t start = pos;
		while (pos < text.size() &&
				(std::isalnum(static_cast<unsigned char>(text[pos])) || text[pos] == '.' || text[pos] == '-' ||
						text[pos] == '+')) {
			++pos;
		}
		const std::string token = text.substr(start, pos - start);
		const bool is_float = token.find_first_of(".eE") != std::string::npos;
		char *end = nullptr;
		if (is_float) {
			const double d = std::strtod(token.c_str(), &end);
			return *end == '\0' ? std::optional<Value>(Value(d)) : std::nullopt;
		}
		const long long i = std::strtoll(token.c_str(), &end, 10);
		return *end == '\0' ? std::optional<Value>(Value(int64_t(i))) : std::nullopt;
	}

	// true, false, null, or a constructor; of the constructors only PackedStringArray.
	std::optional<Value> parse_word() {
		const size_t start = pos;
		while (pos < text.size() && (std::isalnum(static_cast<unsigned char>(text[pos])) || text[pos] == '_')) {
			++pos;
		}
		const std::string word = text.substr(start, pos - start);
		if (word == "true" || word == "false") {
			return Value(word == "true");
		}
		if (word == "null") {
			return Value();
		}
		if (word == "PackedStringArray" && pos < text.size() && text[pos] == '(') {
			PackedStringArray strings;
			bool ok = true;
			auto list = parse_list(')', [&](Array &, Value p_v) {
				ok = ok && p_v.is<std::string>();
				if (ok) {
					strings.items.push_back(p_v.as_string());
				}
			});
			return list && ok ? std::optional<Value>(Value(std::move(strings))) : std::nullopt;
		}
		return std::nullopt;
	}

	const std::string &text;
	size_t pos = 0;
};

const ConfigFileData *config_of(EngineImpl &p_e, const Object *p_self) {
	auto it = p_e.world.config_files.find(p_self->id);
	return it == p_e.world.config_files.end() ? nullptr : &it->second;
}

const std::vector<std::pair<std::string, Value>> *section_of(const ConfigFileData *p_data, const std::string &p_name) {
	if (p_data) {
		for (const auto &[name, keys] : p_data->sections) {
			if (name == p_name) {
				return &keys;
			}
		}
	}
	return nullptr;
}

int64_t load_config(EngineImpl &p_e, Object *p_self, const std::string &p_text) {
	auto parsed = parse_config_file(p_text);
	if (!parsed) {
		return ERR_PARSE_ERROR;
	}
	p_e.world.config_files[p_self->id] = std::move(*parsed);
	return ERR_OK;
}

} // namespace

std::optional<ConfigFileData> parse_config_file(const std::string &p_text) {
	return ConfigParser(p_text).parse();
}

std::string localize_project_path(const EngineImpl &p_e, const std::string &p_path) {
	namespace fs = std::filesystem;
	if (p_path.starts_with("res://") || p_path.starts_with("user://") || !fs::path(p_path).is_absolute()) {
		return p_path;
	}
	// Compared in their simplified forms ("a/../b", "./", doubled separators).
	const fs::path dir = fs::absolute(project_dir_text(p_e)).lexically_normal();
	const fs::path rel = fs::path(p_path).lexically_normal().lexically_relative(dir);
	if (rel.empty() || *rel.begin() == "..") {
		return p_path;
	}
	std::string text = rel.generic_string();
	if (text == ".") {
		return "res://";
	}
	if (text.ends_with("/.")) {
		text.resize(text.size() - 2);
	}
	return "res://" + text;
}

void register_project_methods(EngineImpl &p_engine) {
	auto def = [&p_engine](const char *p_cls, const char *p_name, EngineMethodFn p_fn) {
		p_engine.engine_methods[{ p_cls, p_name }] = std::move(p_fn);
	};

	def("ProjectSettings", "localize_path",
			[](EngineCall &p_c) { return Value(localize_project_path(p_c.engine, text_arg(p_c, 0))); });

	def("GDExtensionManager", "get_loaded_extensions", [](EngineCall &p_c) {
		record(p_c.engine, p_c.self, "get_loaded_extensions");
		return Value(PackedStringArray{ p_c.engine.world.editor.loaded_extensions });
	});
	def("GDExtensionManager", "is_extension_loaded", [](EngineCall &p_c) {
		const std::string path = text_arg(p_c, 0);
		record(p_c.engine, p_c.self, "is_extension_loaded", path);
		const auto &loaded = p_c.engine.world.editor.loaded_extensions;
		return Value(std::find(loaded.begin(), loaded.end(), path) != loaded.end());
	});
	def("GDExtensionManager", "reload_extension", [](EngineCall &p_c) {
		const std::string path = text_arg(p_c, 0);
		record(p_c.engine, p_c.self, "reload_extension", path);
		const auto &loaded = p_c.engine.world.editor.loaded_extensions;
		const bool known = std::find(loaded.begin(), loaded.end(), path) != loaded.end();
		return Value(known ? LOAD_STATUS_OK : LOAD_STATUS_NOT_LOADED);
	});

	def("ConfigFile", "load", [](EngineCall &p_c) {
		const std::string path = text_arg(p_c, 0);
		record(p_c.engine, p_c.self, "load", path);
		const std::string file = file_of(p_c.engine, path);
		if (!std::filesystem::exists(file)) {
			return Value(ERR_FILE_NOT_FOUND);
		}
		std::ifstream in(file);
		if (!in) {
			return Value(ERR_FILE_CANT_OPEN);
		}
		std::stringstream text;
		text << in.rdbuf();
		return Value(load_config(p_c.engine, p_c.self, text.str()));
	});
	def("ConfigFile", "parse",
			[](EngineCall &p_c) { return Value(load_config(p_c.engine, p_c.self, text_arg(p_c, 0))); });
	def("ConfigFile", "has_section", [](EngineCall &p_c) {
		return Value(section_of(config_of(p_c.engine, p_c.self), text_arg(p_c, 0)) != nullptr);
	});
	def("ConfigFile", "has_section_key", [](EngineCall &p_c) {
		const auto *keys = section_of(config_of(p_c.engine, p_c.self), text_arg(p_c, 0));
		const std::string key = text_arg(p_c, 1);
		return Value(
				keys && std::any_of(keys->begin(), keys->end(), [&](const auto &p_k) { return p_k.first == key; }));
	});
	def("ConfigFile", "get_sections", [](EngineCall &p_c) {
		PackedStringArray out;
		if (const ConfigFileData *data = config_of(p_c.engine, p_c.self)) {
			for (const auto &[name, keys] : data->sections) {
				out.items.push_back(name);
			}
		}
		return Value(std::move(out));
	});
	def("ConfigFile", "get_section_keys", [](EngineCall &p_c) {
		PackedStringArray out;
		const std::string section = text_arg(p_c, 0);
		if (const auto *keys = section_of(config_of(p_c.engine, p_c.self), section)) {
			for (const auto &[key, value] : *keys) {
				out.items.push_back(key);
			}
		} else {
			p_c.engine.engine_error("Cannot get keys from nonexistent section \"" + section + "\".");
		}
		return Value(std::move(out));
	});
	def("ConfigFile", "get_value", [](EngineCall &p_c) {
		const std::string section = text_arg(p_c, 0);
		const std::string key = text_arg(p_c, 1);
		if (const auto *keys = section_of(config_of(p_c.engine, p_c.self), section)) {
			for (const auto &[k, value] : *keys) {
				if (k == key) {
					return value;
				}
			}
		}
		if (p_c.args[2].is_nil()) {
			p_c.engine.engine_error("Couldn't find the given section \"" + section + "\" and key \"" + key +
					"\", and no default was given.");
		}
		return p_c.args[2];
	});
}

} // namespace standin
