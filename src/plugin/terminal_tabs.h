// TerminalTabs: a strip of terminals under a row of tabs, one tab per terminal, with a
// button that opens another terminal and, while none is open, an empty state offering the
// same. The strip opens its first terminal by itself when it becomes visible with no tab;
// a terminal's title becomes its tab's title, and a terminal whose shell exits closes its tab.
//
// Main thread only; the engine enters through the registered methods, `_ready` and the
// notification handler, each with exclusive use of the instance. The strip's nodes belong to
// the engine (they live in the strip's subtree and go with it); the fields only name them,
// by instance id, so a node freed behind the strip's back reads as absent.
#pragma once

#include <cstdint>

#include "godot/class_db.h"
#include "godot/object_handle.h"

namespace corvane {

class TerminalTabs : public godot::Instance {
public:
	static constexpr const char *CLASS_NAME = "TerminalTabs";
	explicit TerminalTabs(GDExtensionObjectPtr p_owner) : godot::Instance(p_owner) {}

	// Builds the strip's tree once: header row (tab bar, new-tab button) and body (terminal
	// area, empty state). Creates no terminal.
	void _ready();
	// Becoming visible with no tab queues `deferred_autocreate`.
	void _notification(int32_t p_what);

	void add_terminal();
	// Adds a terminal when the strip is still built, empty and visible at the end of the frame.
	void deferred_autocreate();
	// Shows the terminal of the tab and queues its focus; hides every other terminal.
	void on_tab_changed(int64_t p_tab);
	// Frees the tab's terminal at once and removes the tab.
	void on_tab_close(int64_t p_tab);
	// An empty title keeps the tab's title.
	void on_title_changed(const godot::String &p_title, const godot::Variant &p_terminal);
	void on_exited(int64_t p_code, const godot::Variant &p_terminal);
	// Puts the terminals back in tab order after the user dragged a tab.
	void on_tab_rearranged(int64_t p_to);

	// Tab i stands for child i of terminal_area (the plug-in's toggle reads both). All three
	// are set together at the end of `_ready`.
	godot::ObjectHandle tab_bar;
	godot::ObjectHandle terminal_area;
	godot::ObjectHandle empty_state;

private:
	// Built, without a tab, and visible in the tree.
	bool wants_first_terminal() const;
	// The live Terminal a signal argument holds when it is one of this strip's terminals.
	GDExtensionObjectPtr own_terminal(const godot::Variant &p_terminal) const;
	void apply_empty_state();
	// The node tree of the header row and of the body; the fields are filled by the caller.
	GDExtensionObjectPtr build_header(GDExtensionObjectPtr *r_tab_bar);
	GDExtensionObjectPtr build_body(GDExtensionObjectPtr *r_terminal_area, GDExtensionObjectPtr *r_empty_state);
};

} // namespace corvane
