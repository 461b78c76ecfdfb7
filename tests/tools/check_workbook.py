#!/usr/bin/env python3
"""Checks an exported workbook with openpyxl, a reader independent of ours.

Usage: check_workbook.py EXPECTED_JSON
EXPECTED_JSON holds: path, lang, sheets (expected names in order), years (project
years), npv (expected project NPV on the key metrics sheet, or null) and
guarded (a text that must appear in some cell, or null); optionally cells
({"Sheet!B3": figure or text}: the value a cell must hold, figures to 1e-9
relative). Prints one line per failed check and exits 1 when any failed.

Beyond the structure it checks what a reader sees: figures stored as numbers
in the columns that hold figures, the percent and four-decimal formats, and
header rows high enough for the lines their texts need at their column width
with no word broken inside.
"""
import json
import math
import re
import sys

import openpyxl

ANNUAL = [
    "Income Statement", "Project Cash Flow", "Equity Cash Flow", "Debt Service",
    "Revenue", "VAT Calculation", "Balance Sheet", "Total Costs", "Funding",
    "Depreciation", "Amortisation", "Financial Plan",
]
IDEOGRAPH = re.compile("[\u4e00-\u9fff]")
WIDE = re.compile("[\u1100-\u115f\u2e80-\u303e\u3041-\ua4cf\uac00-\ud7a3\uf900-\ufaff\ufe30-\ufe4f\uff00-\uff60\uffe0-\uffe6]")
NARROW = set(" .,:;'|!()[]{}iljftrI")
LINE_HEIGHT = 15
DASH = "\u2014"


def width_at_least(text):
    """A low estimate of a text's width in column units: a reader needs at least this."""
    w = 0.0
    for ch in text:
        if WIDE.match(ch):
            w += 1.9
        elif ch in NARROW:
            w += 0.4
        elif ch.isupper():
            w += 0.95
        else:
            w += 0.8
    return w


def lines_at_least(text, width):
    return sum(max(1, math.ceil(width_at_least(line) / width)) for line in text.split("\n"))


def widest_word(text):
    words = [w for line in text.split("\n") for w in re.split(r"[ \u3000]", line) if w]
    # Chinese, Japanese and Korean may break between characters.
    return max((width_at_least(w) for w in words if not WIDE.search(w)), default=0.0)


def column_width(ws, col):
    letter = openpyxl.utils.get_column_letter(col)
    dim = ws.column_dimensions.get(letter)
    return dim.width if dim is not None and dim.width else 8.43


def row_height(ws, row):
    dim = ws.row_dimensions.get(row)
    return dim.height if dim is not None and dim.height else LINE_HEIGHT


def is_header(cell):
    return cell.fill.fill_type == "solid" and rgb(cell.fill.fgColor) == "16324F"


def figures_only(ws, check, cols, first_row, last_row=None):
    """Every cell of these columns in these rows holds a number, is empty or is the dash of a missing figure."""
    for r in range(first_row, (last_row or ws.max_row) + 1):
        for c in cols:
            value = ws.cell(r, c).value
            check(value is None or value == DASH or isinstance(value, (int, float)),
                  f"{ws.title}!{ws.cell(r, c).coordinate} holds text {value!r}")


def rgb(color):
    return (color.rgb or "")[-6:].upper() if color is not None and isinstance(color.rgb, str) else ""


def main():
    expected = json.loads(sys.argv[1])
    failures = []

    def check(ok, message):
        if not ok:
            failures.append(message)

    book = openpyxl.load_workbook(expected["path"])  # formulas kept as formulas
    values = openpyxl.load_workbook(expected["path"], data_only=True)
    check(book.sheetnames == expected["sheets"], f"sheet names {book.sheetnames}")

    for ws in book.worksheets:
        for row in ws.iter_rows():
            for cell in row:
                check(cell.data_type != "f", f"formula in {ws.title}!{cell.coordinate}")
                if isinstance(cell.value, str):
                    check(not cell.value.startswith("="), f"text starting with = in {ws.title}!{cell.coordinate}")
                    if expected["lang"] == "en":
                        check(not IDEOGRAPH.search(cell.value), f"Chinese in {ws.title}!{cell.coordinate}: {cell.value!r}")
                    if expected["lang"] in ("en", "zh-TW"):
                        check("万元" not in cell.value and "萬元" not in cell.value,
                              f"万元 in {ws.title}!{cell.coordinate}")

    for name in ANNUAL:
        if name not in book.sheetnames:
            continue
        ws = book[name]
        check(ws.max_row == expected["years"] + 1, f"{name}: {ws.max_row} rows")
        check(ws.freeze_panes == "C2", f"{name}: frozen at {ws.freeze_panes}")
        head = ws["A1"]
        check(head.fill.fill_type == "solid" and rgb(head.fill.fgColor) == "16324F", f"{name}: header fill")
        check(head.font.bold and rgb(head.font.color) == "FFFFFF", f"{name}: header font")
        check(ws.row_dimensions[1].height >= 30, f"{name}: header height {ws.row_dimensions[1].height}")
        figures_only(ws, check, range(1, ws.max_column + 1), 2)
        check(ws.sheet_view.showGridLines is False, f"{name}: grid lines shown")
        check(ws["A3"].fill.fill_type == "solid" and rgb(ws["A3"].fill.fgColor) == "F7FAFC", f"{name}: band fill")
        check(ws["A2"].number_format == "#,##0", f"{name}: year format {ws['A2'].number_format}")

    if "LCOE Calculation" in book.sheetnames:
        check(book["LCOE Calculation"].freeze_panes == "A2", "LCOE: frozen pane")
    if "Decision Template" in book.sheetnames:
        check(len(book["Decision Template"].merged_cells.ranges) > 0, "Decision: no merged cells")
    if "WACC Calculation" in book.sheetnames:
        merged = {str(r) for r in book["WACC Calculation"].merged_cells.ranges}
        check("A1:D1" in merged, f"WACC: section title not merged ({sorted(merged)[:5]})")
        title = book["WACC Calculation"]["A1"]
        check(title.font.bold and rgb(title.font.color) == "16324F", "WACC: title font")
        check(rgb(title.fill.fgColor) == "E8EEF5", "WACC: section title fill")
    if "Glossary" in book.sheetnames:
        head = book["Glossary"]["A3"]
        check(rgb(head.fill.fgColor) == "16324F" and rgb(head.font.color) == "FFFFFF", "Glossary: head style")

    # Headers: tall enough for their lines, wide enough for their words.
    for ws in book.worksheets:
        for row in ws.iter_rows():
            for cell in row:
                if not isinstance(cell.value, str) or not is_header(cell):
                    continue
                width = column_width(ws, cell.column)
                need = LINE_HEIGHT * lines_at_least(cell.value, width)
                check(row_height(ws, cell.row) >= need,
                      f"{ws.title}!{cell.coordinate}: height {row_height(ws, cell.row)} < {need} for {cell.value!r}")
                check(widest_word(cell.value) <= width,
                      f"{ws.title}!{cell.coordinate}: a word of {cell.value!r} is wider than the column ({width})")

    if "Key Metrics" in book.sheetnames:
        ws = book["Key Metrics"]
        figures_only(ws, check, [2], 2)
        formats = [ws.cell(r, 2).number_format for r in range(2, ws.max_row + 1)]
        for r in (0, 1, 2, 12, 14, 15):  # the IRRs, WACC, ROE and peak debt ratio
            check(formats[r] == "0.00%", f"Key Metrics row {r + 2}: format {formats[r]}")
        check(formats[7] == "#,##0.0000", f"Key Metrics LCOE format {formats[7]}")
        check(0 < ws.cell(2, 2).value < 1, f"Key Metrics project IRR {ws.cell(2, 2).value!r} is not a fraction")
    if "LCOE Calculation" in book.sheetnames:
        ws = book["LCOE Calculation"]
        figures_only(ws, check, [2], 2, 8)
        check(ws["B8"].number_format == "0.0000", f"LCOE format {ws['B8'].number_format}")
    if "WACC Calculation" in book.sheetnames:
        ws = book["WACC Calculation"]
        # The cost-of-capital steps: values from row 4 (title, empty row, header).
        for r in range(4, 21):
            value = ws.cell(r, 2).value
            check(isinstance(value, (int, float)) or r in (7, 8, 11),  # country, sector, currency
                  f"WACC!B{r} holds {value!r}")
    if "Parameters" in book.sheetnames:
        ws = book["Parameters"]
        values_b = [ws.cell(r, 2) for r in range(2, ws.max_row + 1)]
        percents = [c for c in values_b if c.number_format.endswith("%")]
        check(len(percents) > 10, f"Parameters: {len(percents)} percent rows")
        for cell in percents:
            check(isinstance(cell.value, (int, float)), f"Parameters!{cell.coordinate}: {cell.value!r}")
        for cell in values_b:
            check(not (isinstance(cell.value, str) and re.fullmatch(r"-?[\d,.]+ ?%", cell.value)),
                  f"Parameters!{cell.coordinate}: a percentage as text {cell.value!r}")
    if "Scenarios" in book.sheetnames:
        ws = book["Scenarios"]
        check(ws.max_row >= 4, f"Scenarios: {ws.max_row} rows")
        figures_only(ws, check, range(2, ws.max_column + 1), 2)
    if "Sensitivity" in book.sheetnames:
        ws = book["Sensitivity"]
        # Driver rows carry their change as text in column D; tenor rows a number in column A.
        driver_rows = [r for r in range(1, ws.max_row + 1)
                       if isinstance(ws.cell(r, 4).value, str) and not is_header(ws.cell(r, 4))]
        tenor_rows = [r for r in range(1, ws.max_row + 1) if isinstance(ws.cell(r, 1).value, (int, float))]
        check(len(driver_rows) >= 3 and len(tenor_rows) == 7, f"Sensitivity: {len(driver_rows)} driver rows, {len(tenor_rows)} tenors")
        for r in driver_rows:
            figures_only(ws, check, [3, 5, 6, 7, 8, 9], r, r)
        for r in tenor_rows:
            figures_only(ws, check, range(1, 7), r, r)
            check(ws.cell(r, 2).number_format == "0.00%", f"Sensitivity!B{r} format {ws.cell(r, 2).number_format}")

    if "Risk" in book.sheetnames:
        ws = book["Risk"]
        # Figures beside their labels: every cell from column B on holds a number,
        # except the distribution names and units of the inputs and the texts of
        # headers, sections and the correlated pair.
        texts_at = {(c.row, c.column) for row in ws.iter_rows() for c in row
                    if isinstance(c.value, str)}
        heads = {r for (r, col) in texts_at if is_header(ws.cell(r, col))}
        check(len(heads) == 2, f"Risk: {len(heads)} header rows")
        stats_head = max(heads)
        figures_only(ws, check, range(2, 11), stats_head + 1, stats_head + 6)
        check(ws.cell(stats_head + 1, 5).number_format == "0.00%", f"Risk: P10 format {ws.cell(stats_head + 1, 5).number_format}")
        check(ws.cell(stats_head + 6, 6).number_format == "#,##0.0000", f"Risk: LCOE format {ws.cell(stats_head + 6, 6).number_format}")
        figures_only(ws, check, [2], 3, min(heads) - 3)
    if "Cases" in book.sheetnames:
        ws = book["Cases"]
        heads = sorted({c.row for row in ws.iter_rows() for c in row if is_header(c)})
        check(len(heads) == 4, f"Cases: {len(heads)} header rows")
        if len(heads) == 4:
            figures_only(ws, check, range(2, ws.max_column + 1), heads[0] + 1, heads[1] - 3)  # metrics
            figures_only(ws, check, range(1, ws.max_column + 1), heads[2] + 1, heads[3] - 3)  # project cash flow
            check(ws.cell(heads[0] + 1, 2).number_format == "0.00%", f"Cases: IRR format {ws.cell(heads[0] + 1, 2).number_format}")

    for ref, want in (expected.get("cells") or {}).items():
        sheet, coordinate = ref.split("!")
        got = values[sheet][coordinate].value if sheet in values.sheetnames else None
        if isinstance(want, (int, float)):
            check(isinstance(got, (int, float)) and abs(got - want) <= 1e-9 * max(1.0, abs(want)),
                  f"{ref} holds {got!r}, expected {want!r}")
        else:
            check(got == want, f"{ref} holds {got!r}, expected {want!r}")

    if "Key Metrics" in book.sheetnames:
        ws = values["Key Metrics"]
        if expected["lang"] == "zh-TW":
            check(ws["A1"].value == "指標", f"Key Metrics A1 {ws['A1'].value!r}")
        if expected.get("npv") is not None:
            found = None
            for r in range(2, ws.max_row + 1):
                if "NPV" in str(ws.cell(r, 1).value or ""):
                    found = ws.cell(r, 2).value
                    break
            check(isinstance(found, (int, float)) and abs(found - expected["npv"]) <= 0.01,
                  f"NPV {found!r}, expected {expected['npv']}")

    if expected.get("guarded"):
        texts = [c.value for ws in book.worksheets for row in ws.iter_rows() for c in row if isinstance(c.value, str)]
        check(expected["guarded"] in texts, f"guarded text {expected['guarded']!r} missing")

    for f in failures:
        print(f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
