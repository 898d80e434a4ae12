/*
 * Runs reconcile scenarios against a real watcher on the project directory. The watcher's callback
 * forwards each item into the sync's channel and then records its paths in a shared set. Each step
 * writes a uniquely named .uid marker and waits until that set holds it, so everything changed
 * earlier is already in the channel. Only then does the step poll the sync. take_actions turns the
 * calls recorded meanwhile into the step's result, leaving out the queries.
 */
#include "pass_scenario.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <thread>

namespace corvane::test {

PassScenario::PassScenario(ProjectOptions p_options) : project(std::move(p_options)) {
	auto [sender, receiver] = make_channel<WatchItem>();
	// The set is shared, so the callback keeps it alive for as long as the watcher holds the
	// callback.
	std::shared_ptr<Delivered> seen = delivered;
	auto watcher = FileWatcher::start(project.real_dir(), [sender = sender, seen](WatchItem p_item) {
		std::vector<std::string> paths;
		if (const auto *event = std::get_if<WatchEvent>(&p_item)) {
			paths = event->paths;
		}
		// Noted once it is in the channel: what was noted can be drained.
		sender.send(std::move(p_item));
		std::lock_guard lock(seen->mutex);
		seen->paths.insert(paths.begin(), paths.end());
	});
	EXPECT_TRUE(watcher.has_value());
	sync = std::make_unique<ExternalSync>(
			std::move(*watcher), std::move(receiver), project.dir(), canonical_or_same(project.dir()));
	sync->library_map = build_library_map();
	// Discards the calls made while building the library map, so the first step starts from an
	// empty record.
	project.take_calls();
}

void PassScenario::write(const std::string &p_name, const std::string &p_text) {
	write_file(project / p_name, p_text);
	// Writes within one tick of the kernel's clock share a time; each write here gets its own.
	++writes;
	// First write: 1700000001 s and 1 ns; second: 1700000002 s and 2 ns, so times strictly
	// increase.
	set_mtime(project / p_name, 1'700'000'000 + writes, static_cast<uint32_t>(writes));
}

void PassScenario::remove(const std::string &p_name) {
	std::filesystem::remove_all(project / p_name);
}

void PassScenario::wait_delivered(const std::string &p_path) {
	const auto deadline = std::chrono::steady_clock::now() + 10s;
	while (std::chrono::steady_clock::now() < deadline) {
		{
			std::lock_guard lock(delivered->mutex);
			if (delivered->paths.contains(p_path)) {
				return;
			}
		}
		std::this_thread::sleep_for(1ms);
	}
	// After 10 s the test is marked failed, and the step goes on regardless.
	ADD_FAILURE() << "the watcher never delivered " << p_path;
}

void PassScenario::wait_all_delivered() {
	// A marker the sync drops (a ".uid" file), written last: once the watcher delivered it,
	// everything before it is in the channel.
	const std::string marker = project.real_dir() + "/marker" + std::to_string(markers++) + ".uid";
	write_file(marker);
	wait_delivered(marker);
}

std::vector<std::string> PassScenario::frames(int p_count, double p_delta) {
	wait_all_delivered();
	for (int i = 0; i < p_count; ++i) {
		sync->poll(p_delta);
	}
	return take_actions();
}

std::vector<std::string> PassScenario::pass() {
	wait_all_delivered();
	sync->drain();
	// Something must be pending before the poll; one poll as long as the debounce runs it out in a
	// single frame and leaves nothing pending.
	EXPECT_FALSE(sync->pending.empty()) << "nothing changed for a pass";
	sync->poll(DEBOUNCE_SECONDS);
	EXPECT_TRUE(sync->pending.empty());
	return take_actions();
}

std::vector<std::string> PassScenario::retry() {
	// A frame of retry length with nothing new, so only held-back work can act.
	sync->poll(RETRY_SECONDS);
	return take_actions();
}

std::vector<std::string> PassScenario::flush_deferred() {
	engine().flush_messages();
	return take_actions();
}

std::vector<std::string> PassScenario::take_actions() {
	std::vector<std::string> actions;
	last_calls = project.take_calls();
	for (const std::string &call : last_calls) {
		const size_t dot = call.find('.');
		// The method name follows the first dot; with no dot, npos + 1 wraps to 0 and the whole
		// call is checked.
		const std::string_view method = std::string_view(call).substr(dot + 1);
		if (!method.starts_with("get_") && !method.starts_with("is_")) {
			actions.push_back(call);
		}
	}
	return actions;
}

void PassScenario::open_scene(const std::string &p_res_path, bool p_unsaved) {
	standin::EditorWorld &w = world();
	// The open list keeps one entry per scene; the scene is removed from the unsaved list and
	// added back only if unsaved, so the flag can be cleared and is never doubled.
	if (std::find(w.open_scenes.begin(), w.open_scenes.end(), p_res_path) == w.open_scenes.end()) {
		w.open_scenes.push_back(p_res_path);
	}
	std::erase(w.unsaved_scenes, p_res_path);
	if (p_unsaved) {
		w.unsaved_scenes.push_back(p_res_path);
	}
}

} // namespace corvane::test
