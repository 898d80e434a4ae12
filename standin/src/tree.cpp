// The scene tree and the frame: entering and leaving the tree, _ready, _process, focus,
// redraws and the deletion queue.
#include <algorithm>

#include "engine_impl.h"
#include "notifications.h"

namespace standin {

using namespace rt;

bool EngineImpl::add_child(Object *p_parent, Object *p_child) {
	if (!p_parent || !p_child || !inherits(p_parent->class_name(), "Node") ||
			!inherits(p_child->class_name(), "Node")) {
		engine_error("add_child: parent and child must be nodes");
		return false;
	}
	if (p_child == p_parent) {
		engine_error("Can't add child \"" + p_child->name + "\" to itself.");
		return false;
	}
	if (p_child->parent) {
		engine_error("Can't add child \"" + p_child->name + "\" to \"" + p_parent->name +
				"\", already has a parent \"" + p_child->parent->name + "\".");
		return false;
	}
	for (Object *a = p_parent; a; a = a->parent) {
		if (a == p_child) {
			engine_error("Can't add child \"" + p_child->name + "\": it is an ancestor of \"" + p_parent->name + "\".");
			return false;
		}
	}
	p_child->parent = p_parent;
	p_parent->children.push_back(p_child);
	ObjectId id = p_child->id;
	notify(p_child, NOTIFICATION_PARENTED);
	if (p_parent->in_tree && get(id) && p_child->parent == p_parent) {
		propagate_enter_tree(p_child);
		if (get(id) && p_child->in_tree) {
			propagate_ready(p_child);
		}
	}
	return true;
}

void EngineImpl::remove_child(Object *p_parent, Object *p_child) {
	if (!p_parent || !p_child || p_child->parent != p_parent) {
		engine_error("remove_child: the node is not a child of this parent");
		return;
	}
	if (p_child->in_tree) {
		propagate_exit_tree(p_child);
	}
	auto &ch = p_parent->children;
	ch.erase(std::remove(ch.begin(), ch.end(), p_child), ch.end());
	p_child->parent = nullptr;
	notify(p_child, NOTIFICATION_UNPARENTED);
}

void EngineImpl::propagate_enter_tree(Object *p_n) {
	ObjectId id = p_n->id;
	p_n->in_tree = true;
	notify(p_n, NOTIFICATION_ENTER_TREE);
	if (!get(id)) {
		return;
	}
	call_virtual(p_n, "_enter_tree", {}, nullptr);
	if (!get(id)) {
		return;
	}
	emit(p_n, "tree_entered", {});
	if (p_n->canvas_item) {
		p_n->redraw_queued = true; // a canvas item draws when it enters the tree
	}
	std::vector<ObjectId> kids;
	for (Object *c : p_n->children) {
		kids.push_back(c->id);
	}
	for (ObjectId k : kids) {
		if (Object *c = get(k); c && c->parent == p_n && !c->in_tree) {
			propagate_enter_tree(c);
		}
	}
}

void EngineImpl::propagate_ready(Object *p_n) {
	ObjectId id = p_n->id;
	std::vector<ObjectId> kids;
	for (Object *c : p_n->children) {
		kids.push_back(c->id);
	}
	for (ObjectId k : kids) {
		if (Object *c = get(k); c && c->parent == p_n && c->in_tree) {
			propagate_ready(c);
		}
	}
	if (!get(id) || !p_n->in_tree) {
		return;
	}
	notify(p_n, NOTIFICATION_POST_ENTER_TREE);
	if (p_n->ready || !get(id)) {
		return;
	}
	p_n->ready = true;
	if (has_virtual_impl(p_n, "_process")) {
		p_n->process = true; // an overridden _process turns processing on
	}
	call_virtual(p_n, "_ready", {}, nullptr);
	if (!get(id)) {
		return;
	}
	notify(p_n, NOTIFICATION_READY);
	if (get(id)) {
		emit(p_n, "ready", {});
	}
}

void EngineImpl::propagate_exit_tree(Object *p_n) {
	ObjectId id = p_n->id;
	std::vector<ObjectId> kids;
	for (Object *c : p_n->children) {
		kids.push_back(c->id);
	}
	std::reverse(kids.begin(), kids.end());
	for (ObjectId k : kids) {
		if (Object *c = get(k); c && c->in_tree) {
			propagate_exit_tree(c);
		}
	}
	if (!get(id)) {
		return;
	}
	call_virtual(p_n, "_exit_tree", {}, nullptr);
	if (get(id)) {
		emit(p_n, "tree_exiting", {});
	}
	if (get(id)) {
		notify(p_n, NOTIFICATION_EXIT_TREE, true);
	}
	if (!get(id)) {
		return;
	}
	if (focus_owner == p_n) {
		focus_owner = nullptr;
	}
	p_n->in_tree = false;
	emit(p_n, "tree_exited", {});
}

void EngineImpl::collect_tree(Object *p_n, std::vector<Object *> &p_out) {
	p_out.push_back(p_n);
	for (Object *c : p_n->children) {
		collect_tree(c, p_out);
	}
}

void EngineImpl::step_frame(double p_delta) {
	++frame;
	std::vector<Object *> nodes;
	if (root) {
		collect_tree(root, nodes);
	}
	std::vector<ObjectId> ids;
	for (Object *n : nodes) {
		ids.push_back(n->id);
	}
	for (ObjectId id : ids) {
		Object *n = get(id);
		if (!n || !n->in_tree || !n->process) {
			continue;
		}
		call_virtual(n, "_process", { Value(p_delta) }, nullptr);
		if ((n = get(id))) {
			notify(n, NOTIFICATION_PROCESS);
		}
	}
	if (main_loop && main_loop->frame_func) {
		main_loop->frame_func(); // after every _process, as documented
	}
	flush_messages();
	process_redraws();
	flush_messages();
	std::vector<ObjectId> doomed;
	doomed.swap(delete_queue);
	for (ObjectId id : doomed) {
		if (Object *o = get(id)) {
			destroy(o);
		}
	}
}

bool EngineImpl::is_visible_in_tree(Object *p_o) const {
	if (!p_o->in_tree) {
		return false;
	}
	for (Object *a = p_o; a; a = a->parent) {
		if (a->canvas_item && !a->visible) {
			return false;
		}
	}
	return true;
}

void EngineImpl::process_redraws() {
	std::vector<Object *> nodes;
	if (root) {
		collect_tree(root, nodes);
	}
	std::vector<ObjectId> ids;
	for (Object *n : nodes) {
		if (n->redraw_queued) {
			ids.push_back(n->id);
		}
	}
	for (ObjectId id : ids) {
		Object *n = get(id);
		if (!n || !n->redraw_queued) {
			continue;
		}
		n->redraw_queued = false;
		if (!is_visible_in_tree(n)) {
			continue;
		}
		canvas_items[n->canvas_item].commands.clear();
		drawing = n;
		notify(n, NOTIFICATION_DRAW);
		if (get(id)) {
			emit(n, "draw", {});
		}
		if (get(id)) {
			call_virtual(n, "_draw", {}, nullptr);
		}
		drawing = nullptr;
	}
}

uint64_t EngineImpl::new_canvas_item(ObjectId p_owner) {
	uint64_t rid = next_rid++;
	CanvasItemRecord r;
	r.rid = Rid{ rid };
	r.owner = p_owner;
	canvas_items[rid] = r;
	return rid;
}

void EngineImpl::grab_focus(Object *p_c) {
	if (!p_c->in_tree) {
		engine_error("Condition \"!is_inside_tree()\" is true (grab_focus).");
		return;
	}
	if (p_c->focus_mode == 0) {
		add_log(LogLine{ LogLine::Kind::WARNING,
				"This control can't grab focus. Use set_focus_mode() and set_focus_behavior_recursive() to allow a control to get focus.",
				"", "grab_focus", "standin", 0, false });
		return;
	}
	if (focus_owner == p_c) {
		return;
	}
	ObjectId id = p_c->id;
	if (Object *old = focus_owner) {
		focus_owner = nullptr;
		notify(old, NOTIFICATION_FOCUS_EXIT);
		if (get(old->id)) {
			emit(old, "focus_exited", {});
			old->redraw_queued = true;
		}
	}
	if (!get(id)) {
		return;
	}
	focus_owner = p_c;
	notify(p_c, NOTIFICATION_FOCUS_ENTER);
	if (!get(id)) {
		return;
	}
	emit(p_c, "focus_entered", {});
	p_c->redraw_queued = true;
	if (root && get(id)) {
		emit(root, "gui_focus_changed", { Value(ObjectRef{ id }) });
	}
}

void EngineImpl::release_focus(Object *p_c) {
	if (focus_owner != p_c) {
		return;
	}
	focus_owner = nullptr;
	notify(p_c, NOTIFICATION_FOCUS_EXIT);
	if (get(p_c->id)) {
		emit(p_c, "focus_exited", {});
	}
}

} // namespace standin
