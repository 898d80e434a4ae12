/*
 * Looks the named shortcut up in the editor settings and asks the engine whether the event matches
 * it; either lookup coming back empty means no match.
 */
#include "terminal/shortcuts.h"

#include "godot/engine_classes.h"
#include "godot/input_events.h"

namespace corvane {

bool shortcut_matches(std::string_view p_name, GDExtensionObjectPtr p_event) {
	const godot::RefHandle settings = godot::editor_settings();
	if (!settings) {
		return false;
	}
	const godot::RefHandle shortcut = godot::editor_settings_get_shortcut(settings.get(), p_name);
	if (!shortcut) {
		return false;
	}
	return godot::shortcut_matches_event(shortcut.get(), p_event);
}

} // namespace corvane
