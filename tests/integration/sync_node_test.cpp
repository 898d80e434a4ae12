// The built add-on's SyncNode in the stand-in engine, on a real project directory.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "addon_fixture.h"
#include "standin/editor_world.h"

namespace corvane_test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr const char *UNAVAILABLE_WARNING = "[corvane] file watcher unavailable; external edits sync on focus only";

size_t thread_count() {
	return static_cast<size_t>(std::distance(fs::directory_iterator("/proc/self/task"), fs::directory_iterator()));
}

// A scratch project that holds the built add-on (through a link to its folder).
class Project {
public:
	Project() {
		// A memory file system where there is one: big trees are made and removed there
		// without waiting for the disk.
		const fs::path base = fs::is_directory("/dev/shm") && ::access("/dev/shm", W_OK) == 0 ?
				fs::path("/dev/shm") :
				fs::temp_directory_path();
		std::string pattern = (base / "corvane-node-XXXXXX").string();
		EXPECT_NE(::mkdtemp(pattern.data()), nullptr);
		scratch = pattern;
		dir = scratch / "project";
		fs::create_directories(dir);
		fs::create_directory_symlink(
				fs::absolute(fs::path(CORVANE_ADDON_FILE).parent_path().parent_path()), dir / "addons");
	}
	~Project() {
		std::error_code ignored;
		fs::remove_all(scratch, ignored);
	}

	standin::EngineConfig config(bool p_editor) const {
		standin::EngineConfig cfg = corvane_test::config(p_editor);
		cfg.project_dir = dir;
		return cfg;
	}

	void write(const std::string &p_name, const std::string &p_text = "x") const {
		fs::create_directories((dir / p_name).parent_path());
		std::ofstream(dir / p_name) << p_text;
	}

	fs::path scratch;
	fs::path dir;
};

std::vector<std::string> warnings(const standin::Engine &p_engine) {
	std::vector<std::string> out;
	for (const standin::LogLine &line : p_engine.log()) {
		if (line.kind == standin::LogLine::Kind::WARNING) {
			out.push_back(line.description);
		}
	}
	return out;
}

bool called(standin::Engine &p_engine, const std::string &p_call) {
	const auto &calls = standin::editor_world(p_engine).calls;
	return std::find(calls.begin(), calls.end(), p_call) != calls.end();
}

// Steps frames of 50 ms until the editor was asked to rescan. A file is written again every
// few frames in case the watch was not in place yet when it was first written.
bool rescan_after_write(standin::Engine &p_engine, const Project &p_project, const std::string &p_name) {
	const auto deadline = std::chrono::steady_clock::now() + 10s;
	for (int frame = 0; std::chrono::steady_clock::now() < deadline; ++frame) {
		if (frame % 20 == 0) {
			p_project.write(p_name, std::to_string(frame));
		}
		p_engine.step_frame(0.05);
		if (called(p_engine, "EditorFileSystem.scan_sources()")) {
			return true;
		}
		std::this_thread::sleep_for(5ms);
	}
	return false;
}

TEST(SyncNode, InTheEditorItSeesAFileWrittenFromOutsideAndFreesCleanly) {
	Project project;
	auto engine = load_addon(project.config(true));
	const size_t threads_before = thread_count();
	const standin::ObjectId node = engine->instantiate("SyncNode");
	ASSERT_NE(node, 0u);
	engine->add_to_tree(node, standin::editor_root_node(*engine));
	EXPECT_EQ(engine->call(node, "is_processing"), standin::Value(true));
	EXPECT_EQ(thread_count(), threads_before + 1);

	EXPECT_TRUE(rescan_after_write(*engine, project, "scenes/main.tscn"));
	engine->free(node);
	EXPECT_EQ(thread_count(), threads_before);
	EXPECT_TRUE(error_texts(*engine).empty());
	EXPECT_TRUE(warnings(*engine).empty());
}

TEST(SyncNode, AnOpenSceneChangedOnDiskIsReloadedAndScriptsFollow) {
	Project project;
	project.write("main.tscn", "before");
	auto engine = load_addon(project.config(true));
	standin::EditorWorld &world = standin::editor_world(*engine);
	world.open_scenes = { "res://main.tscn" };
	const standin::ObjectId node = engine->instantiate("SyncNode");
	engine->add_to_tree(node, standin::editor_root_node(*engine));
	EXPECT_TRUE(rescan_after_write(*engine, project, "main.tscn"));
	EXPECT_TRUE(called(*engine, "EditorInterface.reload_scene_from_path(res://main.tscn)"));
	EXPECT_TRUE(called(*engine, "ScriptEditor.reload_open_files()"));
	engine->free(node);
	EXPECT_TRUE(error_texts(*engine).empty());
}

// Godot 4.6 lacks the 4.7 editor's queries of unsaved scenes and scripts and its reload of
// open scripts. The add-on starts without a word about them, says once what is missing when
// the sync first needs it, never prints an error line for it, and reloads no scene whose edits
// it cannot see: the editor's own dialog is asked for instead.
TEST(SyncNode, OnAnEngineWithoutThe47EditorQueriesNoSceneIsReloadedBehindTheUser) {
	Project project;
	project.write("main.tscn", "before");
	standin::EngineConfig cfg = project.config(true);
	cfg.methods_added_in_4_7 = false;
	auto engine = load_addon(cfg);
	EXPECT_THAT(warnings(*engine), testing::IsEmpty());
	EXPECT_THAT(engine_complaints(*engine), testing::IsEmpty());

	standin::editor_world(*engine).open_scenes = { "res://main.tscn" };
	const standin::ObjectId node = engine->instantiate("SyncNode");
	engine->add_to_tree(node, standin::editor_root_node(*engine));
	EXPECT_TRUE(rescan_after_write(*engine, project, "main.tscn"));
	// The pass, then its retries over a second of frames.
	for (int frame = 0; frame < 20; ++frame) {
		engine->step_frame(0.05);
	}
	EXPECT_FALSE(called(*engine, "EditorInterface.reload_scene_from_path(res://main.tscn)"));
	EXPECT_TRUE(called(*engine, "ScriptEditor.notification(2016)"));
	EXPECT_TRUE(called(*engine, "EditorNode.notification(2016)"));
	// Another change: more passes, nothing more said.
	standin::editor_world(*engine).calls.clear();
	EXPECT_TRUE(rescan_after_write(*engine, project, "main.gd"));
	for (int frame = 0; frame < 20; ++frame) {
		engine->step_frame(0.05);
	}
	EXPECT_TRUE(called(*engine, "ScriptEditor.notification(2016)"));
	engine->free(node);
	EXPECT_THAT(error_texts(*engine), testing::IsEmpty());
	EXPECT_THAT(engine_complaints(*engine), testing::IsEmpty());
	EXPECT_THAT(warnings(*engine),
			testing::UnorderedElementsAre(
					"[corvane] engine method EditorInterface::get_unsaved_scenes is not available in this engine",
					"[corvane] engine method ScriptEditor::get_unsaved_files is not available in this engine",
					"[corvane] engine method ScriptEditor::reload_open_files is not available in this engine"));
}

TEST(SyncNode, WithoutAProjectDirectoryItStaysInertWithOneWarning) {
	Project project;
	auto engine = load_addon(project.config(true));
	fs::rename(project.dir, project.scratch / "moved");
	const size_t threads_before = thread_count();
	const standin::ObjectId node = engine->instantiate("SyncNode");
	engine->add_to_tree(node, standin::editor_root_node(*engine));
	EXPECT_EQ(thread_count(), threads_before);
	EXPECT_EQ(engine->call(node, "is_processing"), standin::Value(true));
	for (int frame = 0; frame < 30; ++frame) {
		engine->step_frame(0.05);
	}
	EXPECT_EQ(warnings(*engine), std::vector<std::string>{ UNAVAILABLE_WARNING });
	EXPECT_TRUE(standin::editor_world(*engine).calls.empty())
			<< testing::PrintToString(standin::editor_world(*engine).calls);
	engine->free(node);
	EXPECT_TRUE(error_texts(*engine).empty());
}

TEST(SyncNode, OutsideTheEditorItAsksTheEditorForNothing) {
	Project project;
	auto engine = load_addon(project.config(false));
	const standin::ObjectId node = engine->instantiate("SyncNode");
	engine->add_to_tree(node);
	project.write("a.gd");
	for (int frame = 0; frame < 40; ++frame) {
		engine->step_frame(0.05);
		std::this_thread::sleep_for(2ms);
	}
	EXPECT_FALSE(called(*engine, "EditorFileSystem.scan_sources()"));
	engine->free(node);
	EXPECT_TRUE(error_texts(*engine).empty()) << error_texts(*engine).front();
}

TEST(SyncNode, AWatchOfTwentyThousandDirectoriesStartsAndEndsWithTheNode) {
	Project project;
	for (int a = 0; a < 200; ++a) {
		for (int b = 0; b < 100; ++b) {
			fs::create_directories(project.dir / ("d" + std::to_string(a)) / ("e" + std::to_string(b)));
		}
	}
	auto engine = load_addon(project.config(true));
	const size_t threads_before = thread_count();
	const standin::ObjectId node = engine->instantiate("SyncNode");
	engine->add_to_tree(node, standin::editor_root_node(*engine));
	// The directory walked last is watched too.
	EXPECT_TRUE(rescan_after_write(*engine, project, "d199/e99/last.gd"));
	const auto start = std::chrono::steady_clock::now();
	engine->free(node);
	const auto took = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
	RecordProperty("free_microseconds", std::to_string(took.count()));
	EXPECT_EQ(thread_count(), threads_before);
	EXPECT_TRUE(error_texts(*engine).empty());
	EXPECT_TRUE(warnings(*engine).empty());
}

} // namespace
} // namespace corvane_test
