#include "terminal/state.h"

#include "godot/rendering_server.h"

namespace corvane {

void free_canvas_items(State &p_state) {
	for (godot::RID *item : { &p_state.text_item, &p_state.bg_item }) {
		if (item->is_valid()) {
			godot::rendering_server_free_rid(*item);
			*item = godot::RID{};
		}
	}
}

State::~State() {
	free_canvas_items(*this);
	// The emulator goes before its callbacks box, so no handler runs on released cells; the
	// input objects (the selection gesture among them) go after the terminal they served.
	emulator.reset();
	callbacks.reset();
	reader.reset(); // wakes and joins the reader thread
	pty.reset(); // hangs the child up and hands it to the reaper
	writer = PtyWriter{}; // the master's descriptor closes with the last reference
	input.reset();
	render_state.reset();
	row_iterator.reset();
	row_cells.reset();
	font_set.reset();
	run_caches = RunCaches{};
	shared_size.reset();
	bell_flag.reset();
	scheme_cell.reset();
	last_title.clear();
}

} // namespace corvane
