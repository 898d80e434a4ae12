// Loading a GDExtension: the .gdextension file, the library for this platform, the entry
// function, and the initialisation levels.
#include <dlfcn.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "engine_impl.h"
#include "standin/gdextension_file.h"

namespace standin {

using namespace rt;

namespace {

// Removes leading and trailing whitespace. The reverse iterator's base() points just past the last
// non-space character, so " a b " becomes "a b" and an all-space string becomes empty.
std::string trim(std::string p_s) {
	// The cast to unsigned char keeps std::isspace defined for bytes above 127.
	auto notspace = [](unsigned char p_c) { return !std::isspace(p_c); };
	p_s.erase(p_s.begin(), std::find_if(p_s.begin(), p_s.end(), notspace));
	p_s.erase(std::find_if(p_s.rbegin(), p_s.rend(), notspace).base(), p_s.end());
	return p_s;
}

// Trims the text, then strips one pair of enclosing double quotes, so ` "bin/x.so" ` becomes
// `bin/x.so`. A lone `"` is kept because the size must be at least 2, and inner quotes or escapes
// are left untouched.
std::string unquote(std::string p_s) {
	p_s = trim(std::move(p_s));
	if (p_s.size() >= 2 && p_s.front() == '"' && p_s.back() == '"') {
		return p_s.substr(1, p_s.size() - 2);
	}
	return p_s;
}

// "4.7" or "4.7.1" as a comparable triple.
std::array<uint32_t, 3> version_of(const std::string &p_text) {
	// Missing parts stay 0, so "4.7" gives {4,7,0}, which compares below {4,7,1}.
	std::array<uint32_t, 3> v{ 0, 0, 0 };
	std::istringstream in(p_text);
	std::string part;
	// Reads at most three dot-separated parts and ignores any fourth. strtoul stops at the first
	// non-digit and yields 0 for none, so "4.x.1" gives {4,0,1} and "1-beta" reads as 1.
	for (size_t i = 0; i < 3 && std::getline(in, part, '.'); ++i) {
		v[i] = static_cast<uint32_t>(std::strtoul(part.c_str(), nullptr, 10));
	}
	return v;
}

} // namespace

// Turns INI-style text into per-section lists of key/value pairs in file order. It returns nullopt
// for a header not closed by ']', for a key line without '=' or before any header, and for text
// with no header at all.
std::optional<GdextensionFile> parse_gdextension(const std::string &p_text) {
	GdextensionFile out;
	std::istringstream in(p_text);
	std::string line, section;
	bool any_section = false;
	while (std::getline(in, line)) {
		line = trim(line);
		if (line.empty() || line[0] == ';' || line[0] == '#') {
			continue;
		}
		// A header must close on the same line. "[]" sets an empty section name, so the next key
		// line fails the check below.
		if (line.front() == '[') {
			if (line.back() != ']') {
				return std::nullopt;
			}
			section = line.substr(1, line.size() - 2);
			any_section = true;
			continue;
		}
		// Splits at the first '=', so "a = b=c" gives key "a" and value "b=c".
		size_t eq = line.find('=');
		if (eq == std::string::npos || section.empty()) {
			return std::nullopt;
		}
		std::string key = trim(line.substr(0, eq)), value = unquote(line.substr(eq + 1));
		// Pairs are appended, not replaced, so a repeated key keeps every occurrence and get()
		// returns the first.
		out.sections[section].emplace_back(key, value);
	}
	if (!any_section) {
		return std::nullopt;
	}
	return out;
}

// Searches the section's pairs in file order and returns the first exact, case-sensitive key
// match. It returns nullopt when the section or the key is absent.
std::optional<std::string> GdextensionFile::get(const std::string &p_section, const std::string &p_key) const {
	auto it = sections.find(p_section);
	if (it == sections.end()) {
		return std::nullopt;
	}
	for (auto &[k, v] : it->second) {
		if (k == p_key) {
			return v;
		}
	}
	return std::nullopt;
}

// Returns the first [libraries] entry whose key, split on '.', names only tags present in
// p_features, so file order decides among several matches. With the debug feature set,
// "linux.debug.x86_64" matches while "linux.release.x86_64" fails on "release".
std::optional<std::string> GdextensionFile::library_for(const std::set<std::string> &p_features) const {
	auto it = sections.find("libraries");
	if (it == sections.end()) {
		return std::nullopt;
	}
	for (auto &[key, path] : it->second) {
		std::istringstream tags(key);
		std::string tag;
		bool all = true;
		while (std::getline(tags, tag, '.')) {
			// Once one tag is missing, all stays false for the rest of the key.
			all = all && p_features.count(tag);
		}
		if (all) {
			return path;
		}
	}
	return std::nullopt;
}

// The host tags are fixed. An editor-capable run adds "editor" plus "editor_hint" in the editor or
// "editor_runtime" for a project under an editor build. Otherwise it adds "template", and
// "single"/"double" are added only when their flags are set.
std::set<std::string> platform_features(const EngineConfig &p_cfg) {
	std::set<std::string> f{ "linux", "linuxbsd", "x86_64", "64", "pc", "debug" };
	if (p_cfg.editor || p_cfg.editor_build) {
		f.insert("editor");
		f.insert(p_cfg.editor ? "editor_hint" : "editor_runtime");
	} else {
		f.insert("template");
	}
	if (p_cfg.feature_single) {
		f.insert("single");
	}
	if (p_cfg.feature_double) {
		f.insert("double");
	}
	return f;
}

std::filesystem::path EngineImpl::project_dir_for(const std::filesystem::path &p_gdextension) const {
	if (!cfg.project_dir.empty()) {
		return cfg.project_dir;
	}
	// The directory above "addons/" when the file lies in an add-on; else its own directory.
	std::filesystem::path p = std::filesystem::absolute(p_gdextension).parent_path();
	// Climbs from the file's directory until the filesystem root, and the first ancestor named
	// "addons" decides. For example, /p/addons/x/x.gdextension yields /p.
	for (std::filesystem::path a = p; !a.empty() && a != a.root_path(); a = a.parent_path()) {
		if (a.filename() == "addons") {
			return a.parent_path();
		}
	}
	return p;
}

// Reads and parses the file, checks the minimum version, picks and opens the library, runs its
// entry function and records it. Any failure sets load_error and returns false, closing the
// library if it was opened. A second load fails until unload() clears dl and entered.
bool EngineImpl::load(const std::filesystem::path &p_gdextension) {
	if (dl || entered) {
		load_error = "a library is already loaded";
		return false;
	}
	// Set before any check, so it holds the last path tried even when loading fails.
	gdextension_path = p_gdextension;
	std::ifstream in(p_gdextension);
	if (!in) {
		load_error = "cannot read " + p_gdextension.string();
		return false;
	}
	std::stringstream buf;
	buf << in.rdbuf();
	auto file = parse_gdextension(buf.str());
	if (!file) {
		load_error = "cannot parse " + p_gdextension.string();
		return false;
	}
	auto entry = file->get("configuration", "entry_symbol");
	if (!entry) {
		load_error = "no entry_symbol in [configuration]";
		return false;
	}
	// Checked only when the file names a minimum and the configuration honours it. Unlike the
	// other failures, this one is also reported through engine_error.
	if (auto min = file->get("configuration", "compatibility_minimum"); min && cfg.honor_compatibility_minimum) {
		std::array<uint32_t, 3> have{ cfg.major, cfg.minor, cfg.patch };
		// std::array compares lexicographically: engine 4.6.9 is below "4.7" ({4,7,0}), while
		// 4.7.0 passes.
		if (have < version_of(*min)) {
			load_error = "GDExtension only compatible with Godot version " + *min + " or later";
			engine_error(load_error + ": " + p_gdextension.string());
			return false;
		}
	}
	auto lib = file->library_for(platform_features(cfg));
	if (!lib) {
		load_error = "no library in [libraries] for this platform";
		return false;
	}
	if (cfg.project_dir.empty()) {
		cfg.project_dir = project_dir_for(p_gdextension);
	}
	std::string path = *lib;
	if (path.starts_with("res://")) {
		library_path = cfg.project_dir / path.substr(6);
	} else if (std::filesystem::path(path).is_relative()) {
		library_path = p_gdextension.parent_path() / path;
	} else {
		library_path = path;
	}
	// RTLD_NOW resolves all symbols at open, so unresolved ones fail here rather than at first
	// call. RTLD_LOCAL keeps the library's symbols out of the global namespace.
	dl = dlopen(library_path.c_str(), RTLD_NOW | RTLD_LOCAL);
	if (!dl) {
		// dlerror can return null, and "?" keeps the message readable.
		const char *e = dlerror();
		load_error = std::string("cannot open ") + library_path.string() + ": " + (e ? e : "?");
		return false;
	}
	auto fn = reinterpret_cast<GDExtensionInitializationFunction>(dlsym(dl, entry->c_str()));
	if (!fn) {
		load_error = "entry symbol " + *entry + " not found in " + library_path.string();
		dlclose(dl);
		dl = nullptr;
		return false;
	}
	add_trace("entry " + *entry);
	// Zeroed first so callbacks the entry leaves unset stay null and the check below catches them.
	init = GDExtensionInitialization{};
	// The entry gets the engine's proc-address lookup and this library's token, and fills init. A
	// false result aborts the load.
	if (!fn(&get_proc_address, library_token(), &init)) {
		load_error = "GDExtension initialization function \"" + *entry + "\" returned an error";
		add_trace("entry returned false");
		dlclose(dl);
		dl = nullptr;
		return false;
	}
	if (!init.initialize || !init.deinitialize) {
		load_error = "the initialisation record lacks a callback";
		dlclose(dl);
		dl = nullptr;
		return false;
	}
	// initialize() does nothing until entered is set.
	entered = true;
	world.editor.loaded_extensions.push_back(
			localize_project_path(*this, std::filesystem::absolute(p_gdextension).lexically_normal().string()));
	return true;
}

// Runs levels from 0 up to SCENE, or up to EDITOR in the editor or an editor build, once per load;
// repeat calls return early. It then runs the registered main loop's startup callback.
void EngineImpl::initialize() {
	if (!entered || initialized) {
		return;
	}
	// An editor build runs the Editor level for a project too; only an export template stops at Scene.
	int top = cfg.editor || cfg.editor_build ? GDEXTENSION_INITIALIZATION_EDITOR : GDEXTENSION_INITIALIZATION_SCENE;
	for (int level = 0; level <= top; ++level) {
		// With minimum_initialization_level SCENE (2) and top EDITOR (3), only levels 2 and 3 run,
		// unless init_from_core forces 0 and 1 as well.
		if (level < int(init.minimum_initialization_level) && !cfg.init_from_core) {
			continue;
		}
		add_trace("initialize " + std::to_string(level));
		init.initialize(init.userdata, static_cast<GDExtensionInitializationLevel>(level));
		// deinitialize() counts down from this highest level actually run.
		level_reached = level;
	}
	initialized = true;
	if (main_loop && main_loop->startup_func) {
		add_trace("main_loop startup");
		main_loop->startup_func();
	}
}

void EngineImpl::free_all_objects() {
	// The scene first, from the root down, then whatever else is left.
	if (root) {
		// Ids are collected first because destroy() changes root->children while the loop would be
		// walking it.
		std::vector<ObjectId> kids;
		for (Object *c : root->children) {
			kids.push_back(c->id);
		}
		// Later children are freed first, and get() skips any child an earlier destroy already
		// removed.
		for (auto it = kids.rbegin(); it != kids.rend(); ++it) {
			if (Object *c = get(*it)) {
				destroy(c);
			}
		}
	}
	// Pending deferred calls are dropped so none runs against freed objects.
	delete_queue.clear();
	messages.clear();
	std::vector<ObjectId> rest;
	for (auto &[id, o] : objects) {
		if (o->ext) {
			rest.push_back(id);
		}
	}
	// new_object hands out increasing ids, so ascending order frees extension objects in creation
	// order.
	std::sort(rest.begin(), rest.end());
	for (ObjectId id : rest) {
		if (Object *o = get(id)) {
			destroy(o);
		}
	}
	// The engine's own objects (singletons, the root, editor objects) outlive the
	// library here; the instance bindings the library made on them are released now,
	// while the library is still fully initialised.
	for (auto &[id, o] : objects) {
		// Moved out before the callbacks run, and cleared because a moved-from map's contents are
		// unspecified.
		auto bindings = std::move(o->bindings);
		o->bindings.clear();
		for (auto &[token, b] : bindings) {
			if (b.callbacks.free_callback) {
				b.callbacks.free_callback(token, o.get(), b.binding);
			}
		}
	}
}

// Reverses initialize(): main loop shutdown, then all objects freed while the library is still at
// its top level, then each level deinitialized. It does nothing unless initialized.
void EngineImpl::deinitialize() {
	if (!initialized) {
		return;
	}
	if (main_loop && main_loop->shutdown_func) {
		add_trace("main_loop shutdown");
		main_loop->shutdown_func();
	}
	free_all_objects();
	// Descends from the highest level reached to 0, the reverse of the initialisation order.
	for (int level = std::max(level_reached, 0); level >= 0; --level) {
		add_trace("deinitialize " + std::to_string(level));
		init.deinitialize(init.userdata, static_cast<GDExtensionInitializationLevel>(level));
	}
	initialized = false;
	level_reached = -1;
	// Dropping the main loop record means a later load starts without one.
	main_loop.reset();
}

// Instance pointers, bindings and connections may refer to library code, so they are cut on every
// object before dlclose.
void EngineImpl::unload() {
	deinitialize();
	// Objects the extension left behind would point into the library; drop their instances.
	for (auto &[id, o] : objects) {
		o->ext = nullptr;
		o->instance = nullptr;
		o->bindings.clear();
		o->connections.clear();
	}
	messages.clear();
	emissions.clear(); // their arguments may hold the library's custom callables
	// Cached entries hold function pointers and call data obtained from the library.
	virtual_cache.clear();
	if (dl) {
		dlclose(dl);
		dl = nullptr;
	}
	// Clearing entered together with dl lets load() accept a new library.
	entered = false;
}

} // namespace standin
