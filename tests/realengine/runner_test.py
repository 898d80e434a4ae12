"""The parts of scripts/realengine that decide what a run means: the verdict of a run from
the engine's output, the test header, the tests a command line names, the project's extension
file and the Debian mirror taken from the machine's apt sources."""

import importlib.machinery
import importlib.util
import tempfile
import textwrap
import unittest
from pathlib import Path

RUNNER = Path(__file__).resolve().parents[2] / "scripts" / "realengine"
loader = importlib.machinery.SourceFileLoader("realengine_runner", str(RUNNER))
spec = importlib.util.spec_from_loader("realengine_runner", loader)
runner = importlib.util.module_from_spec(spec)
loader.exec_module(runner)

PASS = "REALENGINE VERDICT PASS probe checks=3 expected_errors=0"


def output(*lines):
    return "\n".join(lines) + "\n"


class Judge(unittest.TestCase):
    def reasons(self, text, status=0, timed_out=False):
        return runner.judge("probe", status, text, timed_out, 120)

    def test_cases(self):
        # output, exit status, timed out, a text each reason must hold (none: the run passes)
        cases = [
            ("a clean run", output("Godot Engine v4.6.3", PASS), 0, False, []),
            ("an expected error", output("ERROR: [corvane] refused", "   at: f (x.cpp:1)",
                                         "REALENGINE EXPECTED ERROR: [corvane] refused", PASS), 0, False, []),
            ("a script error that was expected",
             output("SCRIPT ERROR: Bug: Invalid call error code 1337.",
                    "REALENGINE EXPECTED ERROR: Bug: Invalid call error code 1337.", PASS), 0, False, []),
            ("an error nobody expected", output("ERROR: Cannot open file.", PASS), 0, False, ["did not expect"]),
            ("an error after printed text that had no line end",
             output('partial ERROR: Parameter "fd" is null.', "   at: _font_draw_glyph (x.cpp:1)", PASS), 0, False,
             ["did not expect"]),
            ("a script error after printed text", output("xxSCRIPT ERROR: Bug.", PASS), 0, False, ["did not expect"]),
            ("an expected error after printed text",
             output("partial ERROR: refused", "REALENGINE EXPECTED ERROR: refused", PASS), 0, False, []),
            ("a word that ends in ERROR is none", output("NOERROR: fine", PASS), 0, False, []),
            ("an expected error printed twice",
             output("ERROR: twice", "ERROR: twice", "REALENGINE EXPECTED ERROR: twice", PASS), 0, False,
             ["1 engine error line(s)"]),
            ("an error expected with another text",
             output("ERROR: what happened", "REALENGINE EXPECTED ERROR: what happen", PASS), 0, False,
             ["did not expect"]),
            ("objects leaked at exit",
             output(PASS, "WARNING: ObjectDB instances leaked at exit (run with --verbose for details)."), 0, False,
             ["leaks"]),
            ("a leaked instance", output(PASS, "Leaked instance: Node:123 - Reference count: 1"), 0, False, ["leaks"]),
            ("a leaked RID", output(PASS, 'WARNING: 1 RID of type "CanvasItem" was leaked.'), 0, False, ["leaks"]),
            ("a crash", output(PASS, "handle_crash: Program crashed with signal 11"), 139, False,
             ["crashed", "exit status 139"]),
            ("no verdict", output("Godot Engine v4.6.3"), 0, False, ["no verdict"]),
            ("a failed verdict", output("REALENGINE VERDICT FAIL probe checks=3 expected_errors=0"), 1, False,
             ["FAIL", "exit status 1"]),
            ("the verdict of another test", output("REALENGINE VERDICT PASS other checks=1 expected_errors=0"), 0,
             False, ["not this test"]),
            ("a pass with a failing exit status", output(PASS), 1, False, ["exit status 1"]),
            ("killed", output("Godot Engine v4.6.3"), -9, True, ["killed after 120 s", "no verdict"]),
        ]
        for what, text, status, timed_out, expected in cases:
            with self.subTest(what):
                reasons = self.reasons(text, status, timed_out)
                self.assertEqual(len(reasons), len(expected), reasons)
                for reason, fragment in zip(reasons, expected):
                    self.assertIn(fragment, reason)


class Header(unittest.TestCase):
    def make(self, header="", name="probe"):
        folder = tempfile.mkdtemp()
        path = Path(folder) / f"{name}.gd"
        path.write_text(header + "extends Node\n")
        return runner.Test(path)

    def test_defaults_and_values(self):
        self.assertEqual(self.make().options, runner.DEFAULTS)
        test = self.make("# realengine: mode=editor display=xvfb quit-after=50 timeout=9 expose=SyncNode,Other\n")
        self.assertEqual(test.options, {"mode": "editor", "display": "xvfb", "quit-after": 50, "timeout": 9,
                                        "expose": "SyncNode,Other"})
        # Header lines add up.
        test = self.make("# realengine: mode=editor\n@tool\n# realengine: timeout=30\n")
        self.assertEqual((test.options["mode"], test.options["timeout"]), ("editor", 30))

    def test_exposed_classes_reach_the_shim_through_the_environment(self):
        exposed = runner.engine_command(self.make("# realengine: expose=SyncNode\n"), "entry", [])
        self.assertIn("CORVANE_REALENGINE_EXPOSE=SyncNode", exposed)
        plain = runner.engine_command(self.make(), "entry", [])
        self.assertFalse(any(part.startswith("CORVANE_REALENGINE_EXPOSE") for part in plain))

    def test_mistakes_are_refused(self):
        for header in ["# realengine: mood=editor\n", "# realengine: mode=game\n", "# realengine: display=x11\n",
                       "# realengine: timeout=soon\n", "# realengine: quit-after=-1\n",
                       "# realengine: expose=Sync;Node\n", "# realengine: expose=SyncNode,\n"]:
            with self.subTest(header):
                with self.assertRaises(runner.SetupError):
                    self.make(header)


class Choice(unittest.TestCase):
    def test_tests_by_name_and_scenes_by_path(self):
        self.assertEqual([test.name for test in runner.find_tests(["terminal_pixels"])], ["terminal_pixels"])
        elsewhere = Path(tempfile.mkdtemp()) / "bench_scene.gd"
        elsewhere.write_text("# realengine: timeout=7\nextends Node\n")
        chosen = runner.find_tests([str(elsewhere)])
        self.assertEqual([(test.name, test.path, test.options["timeout"]) for test in chosen],
                         [("bench_scene", elsewhere.resolve(), 7)])
        with self.assertRaises(runner.SetupError):
            runner.find_tests(["no_such_test"])
        with self.assertRaises(runner.SetupError):
            runner.find_tests([str(elsewhere.with_name("missing.gd"))])


class ExtensionFile(unittest.TestCase):
    def test_the_shim_stands_in_for_the_library(self):
        folder = Path(tempfile.mkdtemp())
        (folder / "corvane.gdextension").write_text(textwrap.dedent("""\
            [configuration]

            entry_symbol = "corvane_library_init"
            compatibility_minimum = "4.7"
            reloadable = true

            [libraries]

            linux.x86_64 = "res://addons/corvane/bin/libcorvane.linux.x86_64.so"

            [dependencies]

            linux.x86_64 = { "res://addons/corvane/bin/libghostty-vt.so.0" : "" }
            """))
        config, dependencies = runner.read_gdextension(folder / "corvane.gdextension")
        self.assertEqual(config["entry_symbol"], "corvane_library_init")
        text = runner.shim_gdextension(config, dependencies)
        self.assertIn(f'entry_symbol = "{runner.SHIM_ENTRY}"', text)
        self.assertIn('compatibility_minimum = "4.1"', text)
        self.assertIn("reloadable = true", text)
        self.assertIn(f'linux.x86_64 = "res://realengine/shim/{runner.SHIM_LIBRARY}"', text)
        self.assertIn('linux.x86_64 = { "res://addons/corvane/bin/libghostty-vt.so.0" : "" }', text)
        self.assertNotIn("libcorvane.linux.x86_64.so", text)


class Mirror(unittest.TestCase):
    def apt(self, files):
        root = Path(tempfile.mkdtemp())
        (root / "sources.list.d").mkdir()
        for name, text in files.items():
            (root / name).write_text(textwrap.dedent(text))
        return root

    def test_cases(self):
        cases = [
            ("deb822 with the security archive first", {"sources.list.d/debian.sources": """\
                Types: deb
                URIs: http://deb.example.org/debian-security
                Suites: bookworm-security
                Components: main

                Types: deb
                # http://snapshot.example.org/archive/debian/20250520T000000Z
                URIs: http://deb.example.org/debian
                Suites: bookworm bookworm-updates
                Components: main
                Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
                """}, "http://deb.example.org/debian"),
            ("a third-party source and a disabled stanza", {"sources.list.d/node.sources": """\
                Types: deb
                URIs: https://packages.example.com/node
                Suites: nodistro
                Components: main
                """, "sources.list.d/off.sources": """\
                Types: deb
                URIs: http://old.example.org/debian
                Suites: bookworm
                Enabled: no
                """, "sources.list": """\
                # deb http://commented.example.org/debian bookworm main
                deb [signed-by=/usr/share/keyrings/k.gpg] http://mirror.example.net/pool bookworm main
                """}, "http://mirror.example.net/pool"),
        ]
        for what, files, expected in cases:
            with self.subTest(what):
                self.assertEqual(runner.debian_mirror(self.apt(files)), expected)

    def test_no_debian_source(self):
        with self.assertRaises(runner.Unavailable):
            runner.debian_mirror(self.apt({"sources.list": "deb https://packages.example.com/node nodistro main\n"}))


class Stamp(unittest.TestCase):
    """A tree is used as it is when its stamp lists every package the script needs."""

    def test_cases(self):
        needed = list(runner.ROOT_PACKAGES)
        cases = [
            ("no stamp", None, False),
            ("a stamp without packages", {"godot": "4.6.3"}, False),
            ("the same packages", {"packages": needed}, True),
            ("more packages", {"packages": needed + ["htop"]}, True),
            ("the same packages in another order", {"packages": list(reversed(needed))}, True),
            ("one missing", {"packages": needed[:-1]}, False),
        ]
        for name, stamp, expected in cases:
            with self.subTest(name):
                self.assertEqual(runner.has_packages(stamp), expected)

    def test_adding_keeps_what_was_there(self):
        with tempfile.TemporaryDirectory() as folder:
            root = Path(folder)
            runner.write_stamp(root, "4.6.3", "http://mirror", ["godot", "htop"])
            stamp = runner.root_stamp(root)
            self.assertEqual(stamp["packages"], runner.ROOT_PACKAGES + ["htop"])
            self.assertTrue(runner.has_packages(stamp))
            self.assertEqual((stamp["godot"], stamp["mirror"]), ("4.6.3", "http://mirror"))


if __name__ == "__main__":
    unittest.main()
