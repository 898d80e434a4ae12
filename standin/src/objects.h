// The stand-in's engine objects: every Object the engine or the extension creates.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "gdextension_interface.h"
#include "standin/extension_class.h"
#include "standin/value.h"

namespace standin {
struct FontObject; // font_methods.cpp
struct GuiState; // gui_methods.cpp
} // namespace standin

namespace standin::rt {

struct Connection {
	Callable callable;
	uint32_t flags = 0; // Object.ConnectFlags: DEFERRED 1, PERSIST 2, ONE_SHOT 4, REFERENCE_COUNTED 8
	int refcount = 1;
};

struct Binding {
	void *binding = nullptr;
	GDExtensionInstanceBindingCallbacks callbacks{};
};

struct Object {
	ObjectId id = 0;
	std::string engine_class; // the engine class the object was built as
	const ExtensionClass *ext = nullptr; // the extension class, once object_set_instance ran
	GDExtensionClassInstancePtr instance = nullptr;
	std::map<void *, Binding> bindings; // by token
	std::map<std::string, std::vector<Connection>> connections; // by signal
	std::vector<std::string> user_signals;
	bool freeing = false;
	int refcount = 0; // RefCounted

	// Node
	std::string name;
	Object *parent = nullptr;
	std::vector<Object *> children;
	bool in_tree = false;
	bool ready = false;
	bool queued_free = false;
	bool process = false; // set_process; turned on when the class overrides _process
	bool process_input = false; // shortcut/unhandled input flags, recorded only
	// CanvasItem
	uint64_t canvas_item = 0; // the node's own canvas item RID
	bool visible = true;
	bool redraw_queued = false;
	// Control
	Vector2 size;
	Vector2 position;
	int64_t focus_mode = 0;
	bool clip_contents = false;
	// Font: its data and face (font_methods.cpp)
	std::shared_ptr<FontObject> font;
	// Controls: their settings and a TabBar's tabs (gui_methods.cpp)
	std::shared_ptr<GuiState> gui;
	// Plain fields of the engine classes modelled by value (input events, shortcuts, the
	// clipboard, the viewport's handled flag: input_event_methods.cpp), by name.
	std::map<std::string, Value> data;

	std::string class_name() const { return ext ? ext->name : engine_class; }
};

} // namespace standin::rt
