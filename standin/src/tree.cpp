// The scene tree and the frame: entering and leaving the tree, _ready, _process, focus,
// redraws and the deletion queue.
#include <algorithm>

#include "engine_impl.h"
#include "notifications.h"

namespace standin {

using namespace rt;

bool EngineImpl::add_child(Object *parent, Object *child) {
	if (!parent || !child || !inherits(parent->class_name(), "Node") || !inherits(child->class_name(), "Node")) {
		engine_error("add_child: parent and child must be nodes");
		return false;
	}
	if (child == parent) {
		engine_error("Can't add child \"" + child->name + "\" to itself.");
		return false;
	}
	if (child->parent) {
		engine_error("Can't add child \"" + child->name + "\" to \"" + parent->name + "\", already has a parent \"" +
				child->parent->name + "\".");
		return false;
	}
	for (Object *a = parent; a; a = a->parent)
		if (a == child) {
			engine_error("Can't add child \"" + child->name + "\": it is an ancestor of \"" + parent->name + "\".");
			return false;
		}
	child->parent = parent;
	parent->children.push_back(child);
	ObjectId id = child->id;
	notify(child, NOTIFICATION_PARENTED);
	if (parent->in_tree && get(id) && child->parent == parent) {
		propagate_enter_tree(child);
		if (get(id) && child->in_tree)
			propagate_ready(child);
	}
	return true;
}

void EngineImpl::remove_child(Object *parent, Object *child) {
	if (!parent || !child || child->parent != parent) {
		engine_error("remove_child: the node is not a child of this parent");
		return;
	}
	if (child->in_tree)
		propagate_exit_tree(child);
	auto &ch = parent->children;
	ch.erase(std::remove(ch.begin(), ch.end(), child), ch.end());
	child->parent = nullptr;
	notify(child, NOTIFICATION_UNPARENTED);
}

void EngineImpl::propagate_enter_tree(Object *n) {
	ObjectId id = n->id;
	n->in_tree = true;
	notify(n, NOTIFICATION_ENTER_TREE);
	if (!get(id))
		return;
	call_virtual(n, "_enter_tree", {}, nullptr);
	if (!get(id))
		return;
	emit(n, "tree_entered", {});
	if (n->canvas_item)
		n->redraw_queued = true; // a canvas item draws when it enters the tree
	std::vector<ObjectId> kids;
	for (Object *c : n->children)
		kids.push_back(c->id);
	for (ObjectId k : kids)
		if (Object *c = get(k); c && c->parent == n && !c->in_tree)
			propagate_enter_tree(c);
}

void EngineImpl::propagate_ready(Object *n) {
	ObjectId id = n->id;
	std::vector<ObjectId> kids;
	for (Object *c : n->children)
		kids.push_back(c->id);
	for (ObjectId k : kids)
		if (Object *c = get(k); c && c->parent == n && c->in_tree)
			propagate_ready(c);
	if (!get(id) || !n->in_tree)
		return;
	notify(n, NOTIFICATION_POST_ENTER_TREE);
	if (n->ready || !get(id))
		return;
	n->ready = true;
	if (has_virtual_impl(n, "_process"))
		n->process = true; // an overridden _process turns processing on
	call_virtual(n, "_ready", {}, nullptr);
	if (!get(id))
		return;
	notify(n, NOTIFICATION_READY);
	if (get(id))
		emit(n, "ready", {});
}

void EngineImpl::propagate_exit_tree(Object *n) {
	ObjectId id = n->id;
	std::vector<ObjectId> kids;
	for (Object *c : n->children)
		kids.push_back(c->id);
	std::reverse(kids.begin(), kids.end());
	for (ObjectId k : kids)
		if (Object *c = get(k); c && c->in_tree)
			propagate_exit_tree(c);
	if (!get(id))
		return;
	call_virtual(n, "_exit_tree", {}, nullptr);
	if (get(id))
		emit(n, "tree_exiting", {});
	if (get(id))
		notify(n, NOTIFICATION_EXIT_TREE, true);
	if (!get(id))
		return;
	if (focus_owner == n)
		focus_owner = nullptr;
	n->in_tree = false;
	emit(n, "tree_exited", {});
}

void EngineImpl::collect_tree(Object *n, std::vector<Object *> &out) {
	out.push_back(n);
	for (Object *c : n->children)
		collect_tree(c, out);
}

void EngineImpl::step_frame(double delta) {
	++frame;
	std::vector<Object *> nodes;
	if (root)
		collect_tree(root, nodes);
	std::vector<ObjectId> ids;
	for (Object *n : nodes)
		ids.push_back(n->id);
	for (ObjectId id : ids) {
		Object *n = get(id);
		if (!n || !n->in_tree || !n->process)
			continue;
		call_virtual(n, "_process", { Value(delta) }, nullptr);
		if ((n = get(id)))
			notify(n, NOTIFICATION_PROCESS);
	}
	if (main_loop && main_loop->frame_func)
		main_loop->frame_func(); // after every _process, as documented
	if (settings_changed_pending && editor_settings_obj) {
		settings_changed_pending = false;
		emit(editor_settings_obj, "settings_changed", {});
	}
	flush_messages();
	process_redraws();
	flush_messages();
	std::vector<ObjectId> doomed;
	doomed.swap(delete_queue);
	for (ObjectId id : doomed)
		if (Object *o = get(id))
			destroy(o);
}

bool EngineImpl::is_visible_in_tree(Object *o) const {
	if (!o->in_tree)
		return false;
	for (Object *a = o; a; a = a->parent)
		if (a->canvas_item && !a->visible)
			return false;
	return true;
}

void EngineImpl::process_redraws() {
	std::vector<Object *> nodes;
	if (root)
		collect_tree(root, nodes);
	std::vector<ObjectId> ids;
	for (Object *n : nodes)
		if (n->redraw_queued)
			ids.push_back(n->id);
	for (ObjectId id : ids) {
		Object *n = get(id);
		if (!n || !n->redraw_queued)
			continue;
		n->redraw_queued = false;
		if (!is_visible_in_tree(n))
			continue;
		canvas_items[n->canvas_item].commands.clear();
		drawing = n;
		notify(n, NOTIFICATION_DRAW);
		if (get(id))
			emit(n, "draw", {});
		if (get(id))
			call_virtual(n, "_draw", {}, nullptr);
		drawing = nullptr;
	}
}

uint64_t EngineImpl::new_canvas_item(ObjectId owner) {
	uint64_t rid = next_rid++;
	CanvasItemRecord r;
	r.rid = Rid{ rid };
	r.owner = owner;
	canvas_items[rid] = r;
	return rid;
}

void EngineImpl::grab_focus(Object *c) {
	if (!c->in_tree) {
		engine_error("Condition \"!is_inside_tree()\" is true (grab_focus).");
		return;
	}
	if (c->focus_mode == 0) {
		add_log(LogLine{ LogLine::Kind::Warning,
				"This control can't grab focus. Use set_focus_mode() and set_focus_behavior_recursive() to allow a control to get focus.",
				"", "grab_focus", "standin", 0, false });
		return;
	}
	if (focus_owner == c)
		return;
	ObjectId id = c->id;
	if (Object *old = focus_owner) {
		focus_owner = nullptr;
		notify(old, NOTIFICATION_FOCUS_EXIT);
		if (get(old->id)) {
			emit(old, "focus_exited", {});
			old->redraw_queued = true;
		}
	}
	if (!get(id))
		return;
	focus_owner = c;
	notify(c, NOTIFICATION_FOCUS_ENTER);
	if (!get(id))
		return;
	emit(c, "focus_entered", {});
	c->redraw_queued = true;
	if (root && get(id))
		emit(root, "gui_focus_changed", { Value(ObjectRef{ id }) });
}

void EngineImpl::release_focus(Object *c) {
	if (focus_owner != c)
		return;
	focus_owner = nullptr;
	notify(c, NOTIFICATION_FOCUS_EXIT);
	if (get(c->id))
		emit(c, "focus_exited", {});
}

} // namespace standin
