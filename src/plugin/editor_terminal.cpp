#include "plugin/editor_terminal.h"

#include <algorithm>
#include <cstdlib>

#include "classes.h"
#include "godot/callables.h"
#include "godot/containers.h"
#include "godot/engine_classes.h"
#include "godot/gui_classes.h"
#include "godot/scene_classes.h"
#include "terminal/terminal.h"
#include "utf8.h"

namespace corvane {

namespace {

constexpr const char *SHELL_SETTING = "corvane/terminal/shell";
constexpr const char *FONT_SIZE_SETTING = "corvane/terminal/font_size";

// Connects a terminal's signal to a method of its owner, deferred, with the terminal bound
// after the signal's own argument.
void connect_to_owner(GDExtensionObjectPtr p_terminal, std::string_view p_signal, GDExtensionObjectPtr p_owner,
		std::string_view p_method) {
	const godot::Callable method(p_owner, godot::StringName(p_method));
	const godot::Callable bound =
			godot::callable_bindv(method, godot::make_array({ godot::Variant::from_object(p_terminal) }));
	godot::object_connect(p_terminal, p_signal, bound, godot::CONNECT_DEFERRED);
}

} // namespace

std::string shell_title(std::string_view p_shell) {
	const size_t cut = p_shell.find_last_of("/\\");
	const std::string_view last = cut == std::string_view::npos ? p_shell : p_shell.substr(cut + 1);
	return last.empty() ? std::string("shell") : std::string(last);
}

int32_t editor_font_size(int64_t p_setting) {
	return std::clamp(static_cast<int32_t>(p_setting), EDITOR_FONT_SIZE_MIN, EDITOR_FONT_SIZE_MAX);
}

std::string next_dock_terminal_name(bool p_any_open, uint32_t &r_counter, std::string_view p_title) {
	if (!p_any_open) {
		r_counter = 1;
		return std::string(p_title);
	}
	const uint32_t before = r_counter;
	++r_counter;
	if (before == 0) {
		return std::string(p_title);
	}
	return std::string(p_title) + " (" + std::to_string(r_counter) + ")";
}

std::optional<std::string> shell_setting() {
	const godot::RefHandle settings = godot::editor_settings();
	if (!settings) {
		return std::nullopt;
	}
	const godot::Variant value = godot::editor_settings_get(settings.get(), SHELL_SETTING);
	if (value.type() != GDEXTENSION_VARIANT_TYPE_STRING) {
		return std::nullopt;
	}
	std::string text = value.as_string().utf8();
	if (text.empty()) {
		return std::nullopt;
	}
	return text;
}

std::string default_title() {
	if (std::optional<std::string> shell = shell_setting()) {
		return shell_title(*shell);
	}
	const char *env = std::getenv("SHELL");
	if (env && is_valid_utf8(env)) {
		return shell_title(env);
	}
	return shell_title("");
}

godot::Ref editor_icon(std::string_view p_name) {
	GDExtensionObjectPtr base = godot::editor_base_control();
	if (!base) {
		return godot::Ref();
	}
	return godot::control_get_theme_icon(base, godot::StringName(p_name), godot::StringName("EditorIcons"));
}

GDExtensionObjectPtr make_editor_terminal(GDExtensionObjectPtr p_owner) {
	GDExtensionObjectPtr object = godot::create_object(terminal_class());
	auto *terminal = static_cast<Terminal *>(godot::instance_of(object, terminal_class()));
	if (!terminal) {
		godot::object_free(object);
		return nullptr;
	}
	terminal->run_in_editor = true;
	if (std::optional<std::string> shell = shell_setting()) {
		terminal->shell = godot::String(*shell);
	}
	if (const godot::RefHandle settings = godot::editor_settings()) {
		const godot::Variant size = godot::editor_settings_get(settings.get(), FONT_SIZE_SETTING);
		if (size.type() == GDEXTENSION_VARIANT_TYPE_INT) {
			terminal->font_size = editor_font_size(size.as_int());
		}
	}
	connect_to_owner(object, "title_changed", p_owner, "on_title_changed");
	connect_to_owner(object, "exited", p_owner, "on_exited");
	return object;
}

} // namespace corvane
