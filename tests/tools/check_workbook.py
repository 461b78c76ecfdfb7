#!/usr/bin/env python3
"""Checks an exported workbook with openpyxl, a reader independent of ours.

Usage: check_workbook.py EXPECTED_JSON
EXPECTED_JSON holds: path, lang, sheets (expected names in order), years (project
years), npv (expected project NPV on the key metrics sheet, or null) and
guarded (a text that must appear in some cell, or null). Prints one line per
failed check and exits 1 when any failed.
"""
import json
import re
import sys

import openpyxl

ANNUAL = [
    "Income Statement", "Project Cash Flow", "Equity Cash Flow", "Debt Service",
    "Revenue", "VAT Calculation", "Balance Sheet", "Total Costs", "Funding",
    "Depreciation", "Amortisation", "Financial Plan",
]
IDEOGRAPH = re.compile("[\u4e00-\u9fff]")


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
        check(ws.row_dimensions[1].height == 30, f"{name}: header height {ws.row_dimensions[1].height}")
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
