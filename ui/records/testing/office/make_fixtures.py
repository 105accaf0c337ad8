#!/usr/bin/python3
# Writes the office-suite fixture workbooks beside this script; committed with
# them, run by hand only (the tests read the files as they are):
#   /usr/bin/python3 make_fixtures.py     (Debian: python3-openpyxl, libreoffice-calc-nogui)
#
# openpyxl.xlsx     written by openpyxl
# libreoffice.xlsx  the same workbook opened and saved again by LibreOffice
#                   headless, which writes date serials to 15 digits and
#                   calculates the formula (its cached error value)
# expected.json     the date-times written, as the office suite shows them
#
# The sheet is a CDR export as operators send them: a title in B1, the header
# row in B3, date-times in a date-time format, party numbers formatted with
# leading zeros and error cells ("charge" in expected.json: the first three
# rows' Charge as each file holds it).
import datetime
import json
import os
import random
import shutil
import subprocess
import tempfile

from openpyxl import Workbook

here = os.path.dirname(os.path.abspath(__file__))
rng = random.Random(38)
start = datetime.datetime(2026, 3, 8, 20, 38, 46)
times = [start] + [start + datetime.timedelta(seconds=rng.randrange(0, 40 * 86400)) for _ in range(59)]

wb = Workbook()
ws = wb.active
ws.title = "CDR"
ws["B1"] = "Call detail records of 01711000111, 01/03/2026 to 15/04/2026"
header = ["Start Time", "Operator", "A Party", "B Party", "Duration", "Call Type", "Charge"]
for j, title in enumerate(header):
    ws.cell(row=3, column=2 + j, value=title)
for i, when in enumerate(times):
    r = 4 + i
    ws.cell(row=r, column=2, value=when).number_format = "dd/mm/yyyy hh:mm:ss"
    ws.cell(row=r, column=3, value="Robi")
    ws.cell(row=r, column=4, value=1711000111).number_format = "00000000000"
    ws.cell(row=r, column=5, value=1811000000 + i).number_format = '"0"0000000000'
    ws.cell(row=r, column=6, value=rng.randrange(1, 600))
    ws.cell(row=r, column=7, value="MOC" if i % 2 == 0 else "MTC")
    # Row 4: a formula (LibreOffice caches its error; openpyxl leaves it
    # uncalculated, so blank); row 5: an error value as such.
    ws.cell(row=r, column=8, value="=1/0" if i == 0 else "#DIV/0!" if i == 1 else 1.5)

openpyxl_path = os.path.join(here, "openpyxl.xlsx")
wb.save(openpyxl_path)

with tempfile.TemporaryDirectory() as tmp:
    source = os.path.join(tmp, "libreoffice.xlsx")
    shutil.copy(openpyxl_path, source)
    out = os.path.join(tmp, "out")
    subprocess.run(
        ["/usr/bin/soffice", "--headless", f"-env:UserInstallation=file://{tmp}/profile",
         "--convert-to", "xlsx:Calc MS Excel 2007 XML", "--outdir", out, source],
        check=True, stdout=subprocess.DEVNULL,
    )
    shutil.copy(os.path.join(out, "libreoffice.xlsx"), os.path.join(here, "libreoffice.xlsx"))

with open(os.path.join(here, "expected.json"), "w") as f:
    json.dump({"times": [t.strftime("%Y-%m-%d %H:%M:%S") for t in times], "aParty": "01711000111",
               "bParty": ["0" + str(1811000000 + i) for i in range(len(times))],
               "charge": {"openpyxl.xlsx": ["", "#DIV/0!", "1.5"], "libreoffice.xlsx": ["#DIV/0!", "#DIV/0!", "1.5"]}}, f, indent=1)
    f.write("\n")
