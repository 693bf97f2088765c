#!/usr/bin/python3
"""The shift benchmark's own checks, on made-up shifts: each fault they exist for is found, and a shift
without one passes. The blocks are read from the register logs of tests/tool/receiver/, which `quelmtool
block` wrote for the same protocol the program runs."""
import os
import random
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.dont_write_bytecode = True
sys.path.insert(0, HERE)
import shift_bench as shift  # noqa: E402

FIXTURES = os.path.join(HERE, "..", "..", "tests", "tool", "receiver")
HEADER = "time,computer,page,models,model ids,serial,date written,pair,receiver,result,failed register\r\n"


def log_of(name):
    with open(os.path.join(FIXTURES, f"block-{name}.out"), encoding="utf-8") as fixture:
        return fixture.read().splitlines()


def block(serial, completed=True):
    made = shift.Block()
    made.verified = {0x0b: (serial & 0xFF, ~serial & 0xFF), 0x18: (serial >> 8, ~(serial >> 8) & 0xFF)}
    if completed:
        made.verified[shift.LAST_REGISTER] = (0x43, 0xbc)
    return made


def press(number, outcome, serial=None, counter_after=None, page=0, names=("Q310",)):
    """A press that ended as given: done and failed with their block, killed with a block when given one."""
    made = shift.Press(number, page, list(names), "no" if outcome == "declined" else "yes", None)
    made.question = outcome != "no question"
    made.killed = outcome == "killed"
    made.faces = {"done": [shift.SUCCEEDED], "failed": [shift.WRITE_FAILED]}.get(outcome, [])
    if serial is not None:
        made.blocks = [block(serial, completed=outcome != "failed")]
    made.counter_after = counter_after if counter_after is not None else (serial + 2 if serial else None)
    return made


def line(second, page, names, ids, serial, result):
    return (f"2024-03-05T10:00:{second:02d},STATION,{page},{names},{ids},{serial},2024-03-05,new,1BCF:05C2,{result},"
            f"{'31' if result == 'failed' else ''}\r\n")


class BlocksInTheLog(unittest.TestCase):
    def test_blocks_as_quelmtool_wrote_them(self):
        cases = [  # fixture, (completed, serial) of each block
            ("single", [(True, 255)]),
            ("retries", [(True, 1024)]),  # registers that verify on a later read-back
            ("group", [(True, 1024)]),
            ("fails", [(False, 1024)]),  # register 31 never verifies: the block stops there
            ("declined", []),
            ("serial-range", []),
        ]
        for name, wanted in cases:
            with self.subTest(name):
                self.assertEqual([(b.completed, b.serial) for b in shift.blocks_in(log_of(name))], wanted)

    def test_a_block_cut_off_before_its_last_register_is_not_completed(self):
        lines = log_of("single")
        cut = lines.index("send: COMMAND 04 38 43 bc")
        self.assertEqual([(b.completed, b.serial) for b in shift.blocks_in(lines[:cut])], [(False, 255)])

    def test_two_blocks_in_one_log(self):
        blocks = shift.blocks_in(log_of("fails") + log_of("single"))
        self.assertEqual([(b.completed, b.serial) for b in blocks], [(False, 1024), (True, 255)])


class Serials(unittest.TestCase):
    def test_cases(self):
        cases = [  # name, presses, findings wanted (words each must hold), gaps
            ("in order", [press(1, "done", 1024), press(2, "declined"), press(3, "done", 1026)], [], 0),
            ("a failed block's serial used again", [press(1, "failed", 1024, counter_after=1024),
                                                    press(2, "done", 1024)], [], 0),
            ("a repeat", [press(1, "done", 1024), press(2, "done", 1026), press(3, "done", 1024)],
             ["serial 1024 was carried"], 0),
            ("a repeat after a kill", [press(1, "killed", 1024), press(2, "done", 1024)],
             ["serial 1024 was carried"], 0),
            ("a gap after a kill", [press(1, "done", 1024), press(2, "killed", 1026, ), press(3, "done", 1030)],
             [], 1),
            ("a gap after a kill mid-block", [press(1, "done", 1024), press(2, "killed"), press(3, "done", 1028)],
             [], 1),
            ("a gap after a counter not put back", [press(1, "done", 1024),
                                                    press(2, "failed", 1026, counter_after=1028),
                                                    press(3, "done", 1028)], [], 1),
            ("a gap with nothing before it", [press(1, "done", 1024), press(2, "done", 1028)],
             ["1028 where 1026 was next"], 1),
            ("a gap after a counter put back", [press(1, "done", 1024), press(2, "failed", 1026, counter_after=1026),
                                                press(3, "done", 1028)], ["1028 where 1026 was next"], 1),
            ("the counter going back", [press(1, "done", 1026), press(2, "done", 1022)], ["the counter went back"], 1),
        ]
        for name, presses, wanted, gaps in cases:
            with self.subTest(name):
                findings, _, _, found_gaps = shift.check_serials(presses)
                self.assertEqual(len(findings), len(wanted), findings)
                for finding, words in zip(findings, wanted):
                    self.assertIn(words, finding)
                self.assertEqual(len(found_gaps), gaps)


class ProductionRecord(unittest.TestCase):
    PRESSES = [press(1, "done", 1024), press(2, "declined"), press(3, "failed", 1026, counter_after=1026),
               press(4, "refused", page=1, names=("Q310", "Q520")), press(5, "no question"), press(6, "done", 1026)]
    LINES = [line(1, "2.4G", "Q310", "0310", 1024, "done"), line(2, "2.4G", "Q310", "0310", 1026, "declined"),
             line(3, "2.4G", "Q310", "0310", 1026, "failed"),
             line(4, "T6", "Q310 + Q520", "0x0310 + 0x0520", 1026, "refused"),
             line(6, "2.4G", "Q310", "0310", 1026, "done")]

    def check(self, lines, presses=PRESSES, start="\ufeff" + HEADER):
        return shift.check_record((start + "".join(lines)).encode("utf-8"), presses)

    def test_cases(self):
        # Killed before its block: the next attempt writes the same serial, and its line is the same but for
        # the time.
        killed = [press(1, "done", 1024), press(2, "killed"), press(3, "done", 1026)]
        cases = [  # name, lines, presses, findings wanted (words each must hold)
            ("whole and in order", self.LINES, self.PRESSES, []),
            ("a line lost", self.LINES[:2] + self.LINES[3:], self.PRESSES,
             ["1 attempts have no line, the first press 3"]),
            ("the last line lost", self.LINES[:-1], self.PRESSES, ["the first press 6"]),
            ("two lines swapped", [self.LINES[1], self.LINES[0]] + self.LINES[2:], self.PRESSES,
             ["out of time order", "have no line", "match no attempt"]),
            ("a line for no attempt", self.LINES + [self.LINES[-1]], self.PRESSES, ["match no attempt"]),
            ("a result other than seen", self.LINES[:1] + [self.LINES[1].replace("declined", "done")] + self.LINES[2:],
             self.PRESSES, ["have no line", "match no attempt"]),
            ("a serial other than the block's", [self.LINES[0].replace(",1024,", ",1022,")] + self.LINES[1:],
             self.PRESSES, ["have no line", "match no attempt"]),
            ("a line cut short", self.LINES[:-1] + [self.LINES[-1][:40]], self.PRESSES,
             ["cut short", "not whole", "have no line", "match no attempt"]),
            ("a killed attempt without its line", [self.LINES[0], self.LINES[-1]], killed, []),
            ("a killed attempt with its line", [self.LINES[0], self.LINES[-1].replace(":06,", ":05,"),
                                                self.LINES[-1]], killed, []),
            ("a killed attempt's line, the next attempt's lost", [self.LINES[0], self.LINES[-1]],
             killed + [press(4, "done", 1028)], ["1 attempts have no line, the first press 4"]),
        ]
        for name, lines, presses, wanted in cases:
            with self.subTest(name):
                findings = self.check(lines, presses)[0]
                self.assertEqual(len(findings), len(wanted), findings)
                for finding, words in zip(findings, wanted):
                    self.assertIn(words, finding)

    def test_the_file_itself(self):
        cases = [  # name, the file's start, findings wanted
            ("no byte-order mark", HEADER, ["no UTF-8 byte-order mark"]),
            ("no header", "\ufeff", ["the header is"]),
            ("bare line ends", "\ufeff" + HEADER.replace("\r\n", "\n"), ["without CR"]),
        ]
        for name, start, wanted in cases:
            with self.subTest(name):
                findings = self.check(self.LINES, start=start)[0]
                self.assertEqual([any(words in finding for finding in findings) for words in wanted],
                                 [True] * len(wanted), findings)

    def test_counts(self):
        self.assertEqual(self.check(self.LINES[1:])[1:], (4, 5, 0, 1))


class MemoryTrend(unittest.TestCase):
    def life(self, presses, growth):
        memory = shift.Memory(0)
        memory.samples = [(n, 60_000_000 + growth * n + (n % 7) * 4096, 40_000_000, 18) for n in range(1, presses + 1)]
        return memory

    def test_cases(self):
        cases = [  # name, presses, bytes a press, findings
            ("flat", 300, 0, 0),
            ("growing", 300, 4096, 1),
            ("growing but too short to tell", 150, 4096, 0),
        ]
        for name, presses, growth, findings in cases:
            with self.subTest(name):
                self.assertEqual(len(shift.check_memory([self.life(20, 0), self.life(presses, growth)])[0]), findings)


class Plan(unittest.TestCase):
    def test_every_kind_in_a_short_shift(self):
        for seed in range(20):
            faults, left_out = shift.plan_shift(50, list(shift.KINDS), random.Random(seed))
            self.assertEqual(left_out, [])
            self.assertEqual({fault.kind for fault in faults}, set(shift.KINDS))
            ends = [fault.first + fault.presses for fault in faults]
            self.assertTrue(all(end <= later.first for end, later in zip(ends, faults[1:])), "faults overlap")
            self.assertLess(ends[-1], 50, "the last presses are clean")

    def test_restarts_wait_in_a_long_shift(self):
        faults, _ = shift.plan_shift(1000, list(shift.KINDS), random.Random(7))
        first_restart = min(fault.first for fault in faults if fault.kind in shift.RESTARTING)
        self.assertGreater(first_restart, 500)
        self.assertEqual({fault.kind for fault in faults}, set(shift.KINDS))


if __name__ == "__main__":
    unittest.main()
