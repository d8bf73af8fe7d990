#!/usr/bin/env python3
"""jovdiag export read back: the CSV files with Python's csv module, the
workbooks with openpyxl, both against what jovdiag dump, tables and event
print for the same file.

usage: jovdiag_export_check.py csv|xlsx|codes JOVDIAG FIXTURE_WRITER

ctest runs it under LC_ALL=de_DE.UTF-8: a number written through the C
locale would come out as "1,2". In a cross build ctest names the emulator
that runs the tree's programs in JOV_TEST_EMULATOR.
"""
import csv
import datetime
import json
import math
import os
import struct
import subprocess
import sys
import tempfile
import unittest

JOVDIAG = ""
FIXTURE = ""
# The programs of a cross build (the 32-bit tree on a kernel that cannot
# start them) run under an emulator.
EMULATOR = [word for word in os.environ.get("JOV_TEST_EMULATOR", "").split() if word]

SID = "Truck/7: Köln"
SAFE_SID = "Truck_7: Köln"            # file and folder names
SHEET_SID = "Truck_7_ Köln"           # sheet names also lose ":"
REC_START = "24-05-06-07-08-09"       # yy-mm-dd-hh-nn-ss of the mission's start
EVENT_TITLES = ["Time (msec)", "X (g)", "Y (g)", "Z (g)", "Total (g)"]
SPECTRUM_TITLES = ["HZ", "X", "Y", "Z", "Total"]

# Column widths and row heights as the workbook stores them for 100, 80 and
# 140 pixels wide and 30 and 28 pixels high.
EVENT_WIDTH = 14.28515625
FIELD_WIDTH = 11.42578125
DATE_WIDTH = 20.0
FIRST_ROW_HEIGHT = 22.5
ROW_HEIGHT = 21.0


# ------------------------------------------------------------------ helpers

def run(args, ulimit_files=None):
    command = EMULATOR + [JOVDIAG] + args
    if ulimit_files is not None:
        command = ["sh", "-c", 'ulimit -Sn %d && exec "$@"' % ulimit_files, "sh"] + command
    return subprocess.run(command, capture_output=True)


def run_json(args):
    result = run(args)
    if result.returncode != 0:
        raise AssertionError("jovdiag %s failed (%d): %s" % (args, result.returncode, result.stderr.decode()))
    return json.loads(result.stdout)


def write_fixture(kind, path, events=None):
    args = EMULATOR + [FIXTURE, kind, path] + ([str(events)] if events is not None else [])
    subprocess.run(args, check=True)


def single(value):
    """The value rounded to single precision."""
    return struct.unpack("<f", struct.pack("<f", value))[0]


def general_number(value, digits):
    """The shortest general form of at most `digits` significant digits:
    fixed from 1E-4 up to `digits` integer digits, else one digit, the
    fraction and E with an unpadded exponent."""
    text = format(value, ".%dg" % digits)
    if "e" not in text:
        return text
    mantissa, exponent = text.split("e")
    return mantissa + "E" + str(int(exponent))


def float_to_str(value):
    """FloatToStr: 15 significant digits."""
    return general_number(value, 15)


def single_to_str(value):
    """The plain text of a single: seven significant digits."""
    return general_number(single(value), 7)


def days_to_datetime(days):
    ms = round(days * 86400000)
    return datetime.datetime(1899, 12, 30) + datetime.timedelta(milliseconds=ms)


def viewer_datetime(days):
    """"yy-mm-dd hh:nn:ss.zzz", the viewer's date format and its time."""
    moment = days_to_datetime(days)
    return moment.strftime("%y-%m-%d %H:%M:%S.") + "%03d" % (moment.microsecond // 1000)


def table_csv_datetime(days):
    """FormatDateTime(""): the short date and the long time; the time left
    out at midnight."""
    moment = days_to_datetime(days)
    date = moment.strftime("%d.%m.%Y")
    if moment.time() == datetime.time(0):
        return date
    return date + " " + moment.strftime("%H:%M:%S")


def read_csv(path):
    with open(path, encoding="cp1252", newline="") as stream:
        text = stream.read()
    rows = list(csv.reader(text.splitlines(keepends=True)))
    return text, rows


def selected_event(tables):
    """The first event of the highest intensity."""
    shocks = tables["shocks"]
    best = max(row["Intensity"] for row in shocks)
    return next(row["ID"] for row in shocks if row["Intensity"] == best)


def peak_file_name(event):
    return "ID-%d-%s-%d.csv" % (event["id"], event["max_axis"], math.trunc(event["max"]))


class ExportCase(unittest.TestCase):
    fixture_kind = "export"

    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.addCleanup(self.tmp.cleanup)
        self.file = os.path.join(self.tmp.name, "mission.j420")
        write_fixture(self.fixture_kind, self.file)
        self.out = os.path.join(self.tmp.name, "out")
        os.mkdir(self.out)

    def export(self, kind, *extra):
        result = run(["export", self.file, "--" + kind, self.out] + list(extra))
        self.assertEqual(result.returncode, 0, result.stderr.decode())
        self.assertEqual(result.stderr, b"")
        return json.loads(result.stdout)["files"]

    def path(self, *parts):
        return os.path.join(self.out, *parts)


# ---------------------------------------------------------------------- CSV

class CsvExport(ExportCase):
    def setUp(self):
        super().setUp()
        self.dump = run_json(["dump", self.file, "--samples"])
        self.tables = run_json(["tables", self.file])
        self.sel = selected_event(self.tables)

    def expected_files(self, visible_ids):
        events = self.dump["events"]
        mission = "Mission-" + SAFE_SID
        files = [self.path("all", mission, "ID-%d.csv" % e["id"]) for e in events]
        files += [self.path("visible", mission, "ID-%d.csv" % i) for i in visible_ids]
        peaks = "Peaks-%s-%s" % (mission, REC_START)
        files += [self.path("peaks", peaks, peak_file_name(e)) for e in events]
        calibration = "Calibration-%s-%s" % (mission, REC_START)
        files += [self.path("peaks-visible", calibration, peak_file_name(events[i])) for i in visible_ids]
        if events:
            files.append(self.path("event", "%s ID-%d.csv" % (mission, self.sel)))
            files.append(self.path("spectrum", "%s ID-%d Magnitude.csv" % (mission, self.sel)))
        for table in ("Shocks", "Sensors", "Battery"):
            files.append(self.path("tables", "%s %s.csv" % (table, mission)))
        return files

    def check_line_form(self, text, rows):
        self.assertTrue(text.endswith("\r\n"))
        self.assertNotIn("\n", text.replace("\r\n", ""))
        for row in rows:
            self.assertEqual(row[-1], "", "every value is followed by a comma")

    def check_event_file(self, path, event):
        text, rows = read_csv(path)
        self.check_line_form(text, rows)
        self.assertEqual(rows[0], EVENT_TITLES + [""])
        values = event["values"]
        self.assertEqual(len(rows) - 1, len(values))
        first_ms = values[0][0]
        for row, (ms, x, y, z) in zip(rows[1:], values):
            self.assertEqual(len(row), 6)
            time, cx, cy, cz, total = (float(v) for v in row[:5])
            self.assertAlmostEqual(time, ms - first_ms, delta=1e-14 * abs(ms - first_ms))
            self.assertEqual([single(cx), single(cy), single(cz)], [single(x), single(y), single(z)])
            expected = math.sqrt(single(x) ** 2 + single(y) ** 2 + single(z) ** 2)
            self.assertAlmostEqual(total, expected, delta=1e-14 * expected)

    def check_table_file(self, path, rows_json):
        text, rows = read_csv(path)
        if not rows_json and not rows:
            return  # a table without fields gives an empty file
        self.check_line_form(text, rows)
        names = rows[0][:-1]
        self.assertEqual(len(rows) - 1, len(rows_json))
        for row, expected in zip(rows[1:], rows_json):
            self.assertEqual(names + ["alarms"], list(expected.keys()))
            for name, cell in zip(names, row):
                value = expected[name]
                with self.subTest(table=os.path.basename(path), field=name, id=expected["ID"]):
                    if value is None:
                        self.assertEqual(cell, "")
                    elif name == "Date/Time":
                        self.assertEqual(cell, table_csv_datetime(value))
                    elif name == "ID":
                        self.assertEqual(cell, str(value))
                    else:
                        self.assertEqual(cell, single_to_str(value))

    def check_selected_file(self, path, header, rows_json):
        text, rows = read_csv(path)
        self.check_line_form(text, rows)
        self.assertEqual(rows[0], header + [""])
        self.assertEqual(len(rows) - 1, len(rows_json))
        for row, values in zip(rows[1:], rows_json):
            self.assertEqual(row, [float_to_str(v) for v in values] + [""])

    def test_every_file_read_back(self):
        files = self.export("csv")
        events = self.dump["events"]
        self.assertEqual(files, self.expected_files([e["id"] for e in events]))
        for event in events:
            with self.subTest(event=event["id"]):
                self.check_event_file(self.path("all", "Mission-" + SAFE_SID, "ID-%d.csv" % event["id"]), event)
                peaks = self.path("peaks", "Peaks-Mission-%s-%s" % (SAFE_SID, REC_START), peak_file_name(event))
                with open(peaks, "rb") as a, open(files[event["id"]], "rb") as b:
                    self.assertEqual(a.read(), b.read())
        tables_dir = self.path("tables")
        self.check_table_file(os.path.join(tables_dir, "Shocks Mission-%s.csv" % SAFE_SID), self.tables["shocks"])
        self.check_table_file(os.path.join(tables_dir, "Sensors Mission-%s.csv" % SAFE_SID), self.tables["sensors"])
        self.check_table_file(os.path.join(tables_dir, "Battery Mission-%s.csv" % SAFE_SID), self.tables["battery"])

        shown = run_json(["event", self.file, "--index", str(self.sel), "--curves"])
        self.check_selected_file(self.path("event", "Mission-%s ID-%d.csv" % (SAFE_SID, self.sel)),
                                 EVENT_TITLES, shown["curves"])
        self.check_selected_file(self.path("spectrum", "Mission-%s ID-%d Magnitude.csv" % (SAFE_SID, self.sel)),
                                 SPECTRUM_TITLES, [line[1:] for line in shown["lines"]])

    def test_window_limits_the_visible_exports_and_the_tables(self):
        window = ["--from", "2500", "--to", "5500"]
        files = self.export("csv", *window)
        windowed = run_json(["tables", self.file] + window)
        visible = [row["ID"] for row in windowed["shocks"]]
        self.assertEqual(visible, [1, 2])
        self.assertEqual(files, self.expected_files(visible))
        self.check_table_file(self.path("tables", "Shocks Mission-%s.csv" % SAFE_SID), windowed["shocks"])
        self.check_table_file(self.path("tables", "Sensors Mission-%s.csv" % SAFE_SID), windowed["sensors"])

    def test_a_second_export_replaces_the_files(self):
        first = self.export("csv")
        self.assertEqual(self.export("csv"), first)


class CsvExportWithoutEvents(ExportCase):
    fixture_kind = "none"

    def test_no_event_files_and_no_selected_event(self):
        files = self.export("csv")
        names = [os.path.relpath(f, self.out) for f in files]
        self.assertEqual(names, ["tables/Shocks Mission-4711-2024-05-06-07-08-09.csv",
                                 "tables/Sensors Mission-4711-2024-05-06-07-08-09.csv",
                                 "tables/Battery Mission-4711-2024-05-06-07-08-09.csv"])
        self.assertEqual(os.listdir(self.path("all", "Mission-4711-2024-05-06-07-08-09")), [])
        self.assertFalse(os.path.exists(self.path("event")))


# --------------------------------------------------------------------- XLSX

def column_width(sheet, column):
    for dimension in sheet.column_dimensions.values():
        if dimension.min is not None and dimension.min <= column <= dimension.max:
            return dimension.width
    return None


def sheet_values(sheet):
    return [list(row) for row in sheet.iter_rows(values_only=True)]


class XlsxExport(ExportCase):
    def setUp(self):
        super().setUp()
        import openpyxl
        self.openpyxl = openpyxl
        self.dump = run_json(["dump", self.file, "--samples"])
        self.tables = run_json(["tables", self.file])
        self.sel = selected_event(self.tables)

    def load(self, *parts):
        return self.openpyxl.load_workbook(self.path(*parts))

    def check_event_header(self, sheet, event, titles):
        start = self.dump["start_time"] + event["values"][0][0] / 86400000
        self.assertEqual(sheet["A1"].value, "Start Time:")
        self.assertEqual(sheet["B1"].value, viewer_datetime(start))
        self.assertIn("B1:C1", [str(r) for r in sheet.merged_cells.ranges])
        self.assertEqual([sheet["D1"].value, sheet["E1"].value], ["Event ID:", event["id"]])
        self.assertEqual(sheet["A2"].value, "Max Acc:")
        # The workbook keeps 16 significant digits: enough for every single.
        self.assertEqual(single(sheet["B2"].value), single(event["max"]))
        self.assertEqual(sheet["D2"].value, "Intensity:")
        self.assertAlmostEqual(sheet["E2"].value, event["intensity"], delta=1e-12 * max(1, event["intensity"]))
        self.assertEqual([c.value for c in sheet[4]], titles)
        self.assertEqual(sheet.freeze_panes, "A5")
        for column in range(1, 6):
            self.assertEqual(column_width(sheet, column), EVENT_WIDTH)
        self.assertEqual(sheet.row_dimensions[1].height, FIRST_ROW_HEIGHT)
        for row in range(2, sheet.max_row + 1):
            self.assertEqual(sheet.row_dimensions[row].height, ROW_HEIGHT)

    def check_event_sheet(self, sheet, event):
        self.assertEqual(sheet.title, "Event %d" % event["id"])
        self.check_event_header(sheet, event, EVENT_TITLES)
        rows = sheet_values(sheet)[4:]
        values = event["values"]
        self.assertEqual(len(rows), len(values))
        for row, (ms, x, y, z) in zip(rows, values):
            self.assertAlmostEqual(row[0], ms - values[0][0], delta=1e-12)
            self.assertEqual([single(v) for v in row[1:4]], [single(x), single(y), single(z)])
            expected = math.sqrt(single(x) ** 2 + single(y) ** 2 + single(z) ** 2)
            self.assertAlmostEqual(row[4], expected, delta=1e-14 * expected)

    def check_data_set_sheet(self, sheet, rows_json, title_row):
        rows = sheet_values(sheet)
        names = [n for n in rows[title_row - 1] if n is not None]
        self.assertEqual(len(rows) - title_row, len(rows_json))
        date_column = names.index("Date/Time") + 1
        for column in range(1, len(names) + 1):
            self.assertEqual(column_width(sheet, column), DATE_WIDTH if column == date_column else FIELD_WIDTH)
        self.assertEqual(sheet.freeze_panes, "A3")
        # Data rows are 28 pixels high (the title row only below "Mission ID:").
        for row in range(title_row + 1, sheet.max_row + 1):
            self.assertEqual(sheet.row_dimensions[row].height, ROW_HEIGHT)
        for row, expected in zip(rows[title_row:], rows_json):
            self.assertEqual(names + ["alarms"], list(expected.keys()))
            for name, cell in zip(names, row):
                value = expected[name]
                with self.subTest(sheet=sheet.title, field=name, id=expected["ID"]):
                    if value is None:
                        self.assertIsNone(cell)
                    elif name == "Date/Time":
                        self.assertEqual(cell, viewer_datetime(value))
                    elif name == "ID":
                        self.assertEqual(cell, value)
                    else:
                        # The number the table shows: the single's seven digits.
                        self.assertEqual(cell, float(single_to_str(value)))

    def expected_files(self):
        mission = "Mission-" + SAFE_SID
        files = [self.path("all", mission + ".xlsx"), self.path("visible", mission + ".xlsx"),
                 self.path("event", "%s_ID-%d.xlsx" % (mission, self.sel)),
                 self.path("spectrum", "%s_ID-%d.xlsx" % (mission, self.sel)),
                 self.path("sensors", mission + ".xlsx")]
        files += [self.path("tables", "Shocks of %s.xlsx" % mission), self.path("tables", "Sensors %s.xlsx" % mission),
                  self.path("tables", "Battery %s.xlsx" % mission)]
        return files

    def test_every_workbook_read_back(self):
        self.assertEqual(self.export("xlsx"), self.expected_files())
        mission = "Mission-" + SAFE_SID
        events = self.dump["events"]
        for folder in ("all", "visible"):
            book = self.load(folder, mission + ".xlsx")
            self.assertEqual(book.sheetnames, ["Event %d" % e["id"] for e in events])
            for event in events:
                self.check_event_sheet(book["Event %d" % event["id"]], event)

        book = self.load("event", "%s_ID-%d.xlsx" % (mission, self.sel))
        self.assertEqual(book.sheetnames, ["Event %d" % self.sel])
        self.check_event_sheet(book.active, events[self.sel])

        book = self.load("spectrum", "%s_ID-%d.xlsx" % (mission, self.sel))
        self.assertEqual(book.sheetnames, ["Event %d Spectral Analysis" % self.sel])
        sheet = book.active
        self.check_event_header(sheet, events[self.sel], SPECTRUM_TITLES)
        lines = run_json(["event", self.file, "--index", str(self.sel)])["lines"]
        rows = sheet_values(sheet)[4:]
        self.assertEqual(len(rows), len(lines))
        for row, line in zip(rows, lines):
            # 16 significant digits in the workbook.
            for cell, value in zip(row, line[1:]):
                self.assertAlmostEqual(cell, value, delta=1e-15 * abs(value))

        book = self.load("sensors", mission + ".xlsx")
        self.assertEqual(book.sheetnames, ["Sensors", "Battery"])
        self.check_data_set_sheet(book["Sensors"], self.tables["sensors"], 1)
        self.check_data_set_sheet(book["Battery"], self.tables["battery"], 1)

        for name, key in (("Shocks of", "shocks"), ("Sensors", "sensors"), ("Battery", "battery")):
            book = self.load("tables", "%s %s.xlsx" % (name, mission))
            self.assertEqual(book.sheetnames, ["Mission-" + SHEET_SID])
            sheet = book.active
            self.assertEqual([sheet["A1"].value, sheet["B1"].value], ["Mission ID:", SID])
            self.assertEqual(sheet.row_dimensions[1].height, FIRST_ROW_HEIGHT)
            self.assertEqual(sheet.row_dimensions[2].height, ROW_HEIGHT)
            self.check_data_set_sheet(sheet, self.tables[key], 2)


    def test_the_workbooks_of_one_run_record_one_creation_time(self):
        """Written at the same time, they share the time their metadata
        records (the text of one is never the other's half-written one)."""
        files = self.export("xlsx")
        created = {self.openpyxl.load_workbook(f, read_only=True).properties.created for f in files}
        self.assertEqual(len(created), 1, created)

    def test_window_limits_the_visible_workbook(self):
        self.export("xlsx", "--from", "2500", "--to", "5500")
        book = self.load("visible", "Mission-%s.xlsx" % SAFE_SID)
        self.assertEqual(book.sheetnames, ["Event 1", "Event 2"])
        windowed = run_json(["tables", self.file, "--from", "2500", "--to", "5500"])
        book = self.load("tables", "Shocks of Mission-%s.xlsx" % SAFE_SID)
        self.check_data_set_sheet(book.active, windowed["shocks"], 2)


class XlsxExportWithoutEvents(ExportCase):
    fixture_kind = "none"

    def test_event_workbooks_hold_one_empty_sheet(self):
        import openpyxl
        mission = "Mission-4711-2024-05-06-07-08-09"
        files = [os.path.relpath(f, self.out) for f in self.export("xlsx")]
        self.assertEqual(files, ["all/%s.xlsx" % mission, "visible/%s.xlsx" % mission, "sensors/%s.xlsx" % mission,
                                 "tables/Shocks of %s.xlsx" % mission, "tables/Sensors %s.xlsx" % mission,
                                 "tables/Battery %s.xlsx" % mission])
        for folder in ("all", "visible"):
            book = openpyxl.load_workbook(self.path(folder, mission + ".xlsx"))
            self.assertEqual(len(book.sheetnames), 1)
            self.assertEqual(sheet_values(book.active), [])
        shocks = sheet_values(openpyxl.load_workbook(self.path("tables", "Shocks of %s.xlsx" % mission)).active)
        self.assertEqual(shocks[0][:2], ["Mission ID:", "4711-2024-05-06-07-08-09"])
        self.assertEqual(len(shocks), 2)


class XlsxExportOfManyEvents(ExportCase):
    fixture_kind = "many"

    def test_a_sheet_per_event_with_few_open_files(self):
        result = run(["export", self.file, "--xlsx", self.out], ulimit_files=256)
        self.assertEqual(result.returncode, 0, result.stderr.decode())
        import openpyxl
        book = openpyxl.load_workbook(self.path("all", "Mission-4711-2024-05-06-07-08-09.xlsx"), read_only=True)
        self.assertEqual(book.sheetnames, ["Event %d" % i for i in range(1500)])
        last = [list(r) for r in book["Event 1499"].iter_rows(min_row=4, values_only=True)]
        self.assertEqual(last[0][:5], EVENT_TITLES)
        self.assertEqual(len(last), 4)


# ------------------------------------------------------------- exit codes

class ExitCodes(ExportCase):
    def test_rejected_missing_and_bad_arguments(self):
        rejected = os.path.join(self.tmp.name, "rejected.j420")
        write_fixture("rejected", rejected)
        cases = [
            ("rejected file", ["export", rejected, "--csv", self.out], 1),
            ("missing file", ["export", self.file + ".gone", "--csv", self.out], 2),
            ("no target", ["export", self.file], 2),
            ("two targets", ["export", self.file, "--csv", self.out, "--xlsx", self.out], 2),
            ("from without to", ["export", self.file, "--csv", self.out, "--from", "1"], 2),
            ("bad number", ["export", self.file, "--csv", self.out, "--from", "x", "--to", "2"], 2),
            ("missing folder", ["export", self.file, "--csv", self.path("gone")], 2),
            ("unknown option", ["export", self.file, "--csv", self.out, "--pdf", "x"], 2),
        ]
        for name, args, code in cases:
            with self.subTest(name):
                result = run(args)
                self.assertEqual(result.returncode, code, result.stderr.decode())
                self.assertEqual(result.stdout, b"")
                self.assertNotEqual(result.stderr, b"")
        self.assertEqual(os.listdir(self.out), [])

    def files_under(self, folder):
        return sorted(os.path.join(root, name) for root, _, names in os.walk(folder) for name in names)

    def test_a_failed_export_prints_the_files_it_leaves(self):
        """A failed export (exit 3) keeps what it wrote before the failure and
        lists exactly those files, so that a script can remove them."""
        for kind in ("csv", "xlsx"):
            with self.subTest(kind):
                out = os.path.join(self.tmp.name, "failed-" + kind)
                os.mkdir(out)
                with open(os.path.join(out, "tables"), "w") as blocker:
                    blocker.write("a file where the tables folder belongs")
                result = run(["export", self.file, "--" + kind, out])
                self.assertEqual(result.returncode, 3, result.stderr.decode())
                self.assertIn(b"tables", result.stderr)
                listed = json.loads(result.stdout)["files"]
                self.assertTrue(listed)
                on_disk = [f for f in self.files_under(out) if f != os.path.join(out, "tables")]
                self.assertEqual(sorted(listed), on_disk)
                self.assertEqual(len(set(listed)), len(listed))
                for folder in ("all", "visible", "event", "spectrum"):
                    self.assertTrue(os.listdir(os.path.join(out, folder)), folder)
                first = ("Mission-" + SAFE_SID + "/ID-0.csv") if kind == "csv" else ("Mission-" + SAFE_SID + ".xlsx")
                self.assertIn(os.path.join(out, "all", first), listed)

    def test_progress_is_one_total_across_the_workbooks(self):
        result = run(["export", self.file, "--xlsx", self.out, "--progress"])
        self.assertEqual(result.returncode, 0, result.stderr.decode())
        lines = result.stderr.decode().splitlines()
        # 4 sheets in "all" and in "visible", 1 each for the selected event
        # and its spectrum, 2 for the sensors, 1 per table.
        total = 4 + 4 + 1 + 1 + 2 + 3
        self.assertEqual(lines[0], "Creating XLSX File... 0/%d" % total)
        self.assertEqual(lines[-1], "Creating Sheet %d of %d %d/%d" % (total, total, total, total))
        positions = [int(line.rsplit(" ", 1)[1].split("/")[0]) for line in lines]
        self.assertEqual(positions, sorted(positions), "the total only grows")
        for line in lines[1:]:
            self.assertRegex(line, r"^Creating Sheet (\d+) of %d \1/%d$" % (total, total))


MODES = {
    "csv": [CsvExport, CsvExportWithoutEvents],
    "xlsx": [XlsxExport, XlsxExportWithoutEvents, XlsxExportOfManyEvents],
    "codes": [ExitCodes],
}


def main():
    global JOVDIAG, FIXTURE
    if len(sys.argv) != 4 or sys.argv[1] not in MODES:
        sys.exit(__doc__)
    JOVDIAG, FIXTURE = sys.argv[2], sys.argv[3]
    loader = unittest.TestLoader()
    suite = unittest.TestSuite(loader.loadTestsFromTestCase(case) for case in MODES[sys.argv[1]])
    result = unittest.TextTestRunner(verbosity=2).run(suite)
    sys.exit(0 if result.wasSuccessful() else 1)


if __name__ == "__main__":
    main()
