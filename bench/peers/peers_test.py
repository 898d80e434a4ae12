"""The parts of bench/peers/run that decide what it measures and reports, without an engine:
the files it drains, the figures it takes from drain.sh's result and the frame summaries."""

import importlib.machinery
import importlib.util
import re
import tempfile
import unittest
from pathlib import Path

RUNNER = Path(__file__).resolve().parent / "run"
loader = importlib.machinery.SourceFileLoader("peers_runner", str(RUNNER))
spec = importlib.util.spec_from_loader("peers_runner", loader)
runner = importlib.util.module_from_spec(spec)
loader.exec_module(runner)

SGR = re.compile(rb"\x1b\[([0-9;]*)m")


class Files(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.TemporaryDirectory()
        cls.data = Path(cls.folder.name)
        cls.made = runner.make_files(cls.data, 1, 7)

    @classmethod
    def tearDownClass(cls):
        cls.folder.cleanup()

    def lines(self, name):
        return self.made[name][0].read_bytes().split(b"\n")

    def test_each_file_has_the_exact_size_and_ends_with_a_whole_line(self):
        for name in ("plain", "sgr"):
            path, _ = self.made[name]
            self.assertEqual(path.stat().st_size, 1 << 20, name)
            self.assertTrue(path.read_bytes().endswith(b"\n"), name)

    def test_lines_show_40_to_190_printable_characters(self):
        for name in ("plain", "sgr"):
            shown = [SGR.sub(b"", line) for line in self.lines(name)[:-1]]
            lengths = {len(line) for line in shown}
            self.assertEqual((min(lengths), max(lengths)), (40, 190), name)
            for line in shown:
                self.assertTrue(all(0x20 <= byte <= 0x7E for byte in line), (name, line))

    def test_the_plain_file_has_no_escape_and_the_sgr_file_changes_colour_often(self):
        self.assertNotIn(b"\x1b", self.made["plain"][0].read_bytes())
        lines = self.lines("sgr")[:-1]
        codes = [code for line in lines for code in SGR.findall(line)]
        self.assertGreater(len(codes) / len(lines), 3)
        kinds = {
            "16 colours": rb"^(3[0-7]|4[0-7]|9[0-7]|10[0-7])$",
            "256 colours": rb"^[34]8;5;\d+$",
            "truecolour": rb"^[34]8;2;\d+;\d+;\d+$",
            "reset": rb"^0$",
        }
        for kind, pattern in kinds.items():
            self.assertTrue(any(re.match(pattern, code) for code in codes), kind)

    def test_the_same_seed_makes_the_same_files_and_another_seed_others(self):
        with tempfile.TemporaryDirectory() as other:
            again = runner.make_files(Path(other) / "a", 1, 7)
            different = runner.make_files(Path(other) / "b", 1, 8)
        for name in ("plain", "sgr"):
            self.assertEqual(again[name][1], self.made[name][1], name)
            self.assertNotEqual(different[name][1], self.made[name][1], name)

    def test_a_cached_file_is_kept_and_a_damaged_one_made_again(self):
        path, digest = self.made["plain"]
        before = path.stat().st_mtime_ns
        self.assertEqual(runner.make_files(self.data, 1, 7)["plain"], (path, digest))
        self.assertEqual(path.stat().st_mtime_ns, before)
        with open(path, "r+b") as damaged:
            damaged.truncate(1000)
        self.assertEqual(runner.make_files(self.data, 1, 7)["plain"], (path, digest))
        self.assertEqual(path.stat().st_size, 1 << 20)

    def test_screen_lines_fill_a_row_after_the_line_number(self):
        lines = (self.data / "screen-lines.txt").read_text().splitlines()
        self.assertEqual(len(lines), 512)
        self.assertEqual({len(line) for line in lines}, {runner.COLUMNS - 9})


RESULT = """grid=60 200
terminal=urxvt
start=100.000000
cat_end=101.500000
end=102.000000
replied=0
answer=60;1
terminal_ticks=150
x_ticks=40
clock_ticks=100
"""


class Results(unittest.TestCase):
    def read(self, text, system="urxvt", size=64 << 20):
        with tempfile.TemporaryDirectory() as folder:
            path = Path(folder) / "r1-urxvt-plain.txt"
            path.write_text(text)
            return runner.read_result(path, system, size)

    def test_figures(self):
        figures = self.read(RESULT)
        self.assertAlmostEqual(figures["mib_s"], 32.0)
        self.assertAlmostEqual(figures["after_cat_ms"], 500.0)
        self.assertAlmostEqual(figures["cpu_ms_mib"], 1500 / 64)
        self.assertAlmostEqual(figures["x_ms_mib"], 400 / 64)

    def test_the_headless_engine_has_no_x_server(self):
        figures = self.read(RESULT.replace("terminal=urxvt", "terminal=godot"), system="corvane-headless")
        self.assertIsNone(figures["x_ms_mib"])

    def test_runs_that_do_not_count(self):
        cases = [
            ("replied=0", "replied=142", "never answered"),
            ("grid=60 200", "grid=24 80", "the grid is '24 80'"),
            ("terminal=urxvt", "terminal=bash", "parent is 'bash'"),
        ]
        for old, new, reason in cases:
            with self.subTest(new), self.assertRaisesRegex(runner.BenchError, reason):
                self.read(RESULT.replace(old, new))
        with tempfile.TemporaryDirectory() as folder, self.assertRaisesRegex(runner.BenchError, "no result"):
            runner.read_result(Path(folder) / "missing.txt", "urxvt", 1)


def case(name, cpu, main_cpu, process_median=0.0):
    return {"case": name, "terminals": 1, "fps_limit": 60, "frames": 600, "seconds": 10.0,
            "process_median_ms": process_median, "process_max_ms": 0.0, "frame_median_ms": 16.7,
            "frame_max_ms": 17.0, "cpu_ms_per_frame": cpu, "main_cpu_ms_per_frame": main_cpu}


class Summaries(unittest.TestCase):
    def test_idle_terminals_and_repaints_are_differences_against_their_baselines(self):
        lines = runner.frames_table([
            case("empty scene", 0.100, 0.090),
            case("10 idle shells", 0.300, 0.250),
            case("screens new shown", 40.0, 38.0, 41.0),
            case("screens new hidden", 1.0, 0.5, 1.5),
        ])
        text = "\n".join(lines)
        self.assertIn("ten idle terminals add 0.200 ms of engine CPU per frame (20.0 us per terminal; "
                      "main thread 0.160 ms)", text)
        self.assertIn("never-seen text: 39.500 ms of process time (median, shown - hidden), 37.500 ms", text)
        self.assertNotIn("scrolling text", text)

    def test_ratios_are_against_the_best_peer(self):
        with tempfile.TemporaryDirectory() as folder:
            path = Path(folder) / "plain-1MiB-seed1.txt"
            path.write_bytes(b"x" * (1 << 20))
            figures = {"seconds": 1, "after_cat_ms": 1, "x_ms_mib": 5.0}
            measured = {
                ("corvane-headless", "plain"): [dict(figures, mib_s=10.0, cpu_ms_mib=60.0, x_ms_mib=None)],
                ("xterm", "plain"): [dict(figures, mib_s=5.0, cpu_ms_mib=30.0)],
                ("urxvt", "plain"): [dict(figures, mib_s=20.0, cpu_ms_mib=40.0)],
            }
            lines = runner.throughput_tables(measured, {"plain": (path, "0" * 64)}, {"st": "no st"})
        rows = {line.split()[0] + (line.split()[1] if line.startswith("corvane") else ""): line.split()
                for line in lines if line and line.split()[0] in ("corvane", "xterm", "urxvt", "st")}
        self.assertEqual(rows["corvane(headless)"][4], "0.50")  # 10 / urxvt's 20 MiB/s
        self.assertEqual(rows["corvane(headless)"][6], "2.00")  # 60 / xterm's 30 ms/MiB
        self.assertEqual(rows["urxvt"][3], "1.00")
        self.assertIn("did not run", " ".join(rows["st"]))
        self.assertIn("best peer: urxvt by speed, xterm by CPU per MiB", "\n".join(lines))


if __name__ == "__main__":
    unittest.main()
