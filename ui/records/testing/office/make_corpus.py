#!/usr/bin/python3
# Writes the corpus of files made by outside writers into corpus/ beside this
# script, with corpus.json: for every file, the panel that takes it and the
# records it must give, every field as it was written. The files are
# committed; run this by hand where the writers are installed (Debian:
# python3-openpyxl python3-xlsxwriter libreoffice-calc-nogui gnumeric):
#   /usr/bin/python3 make_corpus.py
#
# Layouts, each a case an import once got silently wrong:
# - cdr_reordered: 14 known CDR titles in an operator's order, under a title
#   and a blank row (read by name, not positionally; rows numbered by the sheet);
# - cdr_split: the day in "Call Date", the time of day in "Call Time", a blank
#   row between the header and the data (also in a 1904-based book);
# - sms: party numbers and identifiers with leading zeros, text beyond ASCII,
#   as delimited text in Windows-1252 and UTF-16;
# - bkash_split, nagad: statements with split date and time, title rows,
#   and amounts with decimal commas (semicolon-separated text);
# - chats: WhatsApp exports in the four stamp styles (Android and iOS, day
#   and month first), iOS attachment lines opening with U+200E.
import datetime
import json
import os
import shutil
import subprocess
import tempfile

import openpyxl
import xlsxwriter
from openpyxl.utils.datetime import CALENDAR_MAC_1904

here = os.path.dirname(os.path.abspath(__file__))
out_dir = os.path.join(here, "corpus")
D = datetime.datetime

CDR_ROWS = [
    dict(START=D(2025, 1, 5, 8, 15, 30), PROVIDER_NAME="GP", APARTY="01711000111", BPARTY="01812345000", CALL_DURATION=65,
         USAGE_TYPE="MOC", NETWORK_TYPE="4G", MCCSTARTA=470, MNCSTARTA=1, LACSTARTA=1234, CISTARTA=5678,
         IMEI="356938035643809", IMSI="470010123456789", ADDRESS="ঢাকা, মিরপুর-১০"),
    dict(START=D(2025, 1, 13, 23, 59, 59), PROVIDER_NAME="Robi", APARTY="01711000111", BPARTY="8801911223344", CALL_DURATION=0,
         USAGE_TYPE="SMSMO", NETWORK_TYPE="2G", MCCSTARTA=470, MNCSTARTA=2, LACSTARTA=4321, CISTARTA=8765,
         IMEI="356938035643817", IMSI="470020987654321", ADDRESS="Chattogram 📞 port"),
    dict(START=D(2025, 2, 1, 0, 0, 5), PROVIDER_NAME="BL", APARTY="01711000111", BPARTY="01555123456", CALL_DURATION=3600,
         USAGE_TYPE="MTC", NETWORK_TYPE="3G", MCCSTARTA=470, MNCSTARTA=3, LACSTARTA=10, CISTARTA=20001,
         IMEI="012345678901234", IMSI="470030000000001", ADDRESS="Sylhet – ‘Zindabazar’"),
]
CANONICAL = ["START_DTTIME", "PROVIDER_NAME", "APARTY", "BPARTY", "CALL_DURATION", "USAGE_TYPE", "NETWORK_TYPE", "MCCSTARTA",
             "MNCSTARTA", "LACSTARTA", "CISTARTA", "IMEI", "IMSI", "ADDRESS"]
# The operator's order and titles of the 14 fields.
REORDERED = [("A Party", "APARTY"), ("B Party", "BPARTY"), ("Start Time", "START"), ("Call Type", "USAGE_TYPE"),
             ("Duration", "CALL_DURATION"), ("Operator", "PROVIDER_NAME"), ("Network Type", "NETWORK_TYPE"), ("MCC", "MCCSTARTA"),
             ("MNC", "MNCSTARTA"), ("LAC", "LACSTARTA"), ("Cell ID", "CISTARTA"), ("IMEI", "IMEI"), ("IMSI", "IMSI"),
             ("Address", "ADDRESS")]
SPLIT = [("Call Date", "DAY"), ("Call Time", "TIME"), ("Operator", "PROVIDER_NAME"), ("A Party", "APARTY"), ("B Party", "BPARTY"),
         ("Duration", "CALL_DURATION"), ("Call Type", "USAGE_TYPE"), ("IMEI", "IMEI"), ("Address", "ADDRESS")]

wall = lambda t: t.strftime("%Y-%m-%d %H:%M:%S")


def cdr_expected(layout, first_row):
    records = []
    for i, row in enumerate(CDR_ROWS):
        rec = {f: "" for f in CANONICAL}
        used = [k for _, k in (REORDERED if layout == "reordered" else SPLIT)]
        for f in CANONICAL:
            key = "START" if f == "START_DTTIME" else f
            if key in used or f == "START_DTTIME":
                rec[f] = wall(row["START"]) if f == "START_DTTIME" else str(row[key])
        # "Call Date" is a CDR time spelling: the day column goes into START_DTTIME with its time of day.
        rec["rowIndex"] = first_row + i
        records.append(rec)
    return records


def cell_value(row, key):
    if key == "START":
        return row["START"]
    if key == "DAY":
        return D(row["START"].year, row["START"].month, row["START"].day)
    if key == "TIME":
        return row["START"].time()
    return row[key]


FORMATS = {"START": "yyyy-mm-dd hh:mm:ss", "DAY": "dd/mm/yyyy", "TIME": "hh:mm:ss"}


def cdr_openpyxl(path, layout, epoch1904=False):
    wb = openpyxl.Workbook()
    if epoch1904:
        wb.epoch = CALENDAR_MAC_1904
    ws = wb.active
    columns = REORDERED if layout == "reordered" else SPLIT
    if layout == "reordered":
        ws["A1"] = "Call detail records of 01711000111, 01/01/2025 to 28/02/2025"
        header_row, first = 3, 4
    else:
        header_row, first = 1, 3
    for j, (title, _) in enumerate(columns):
        ws.cell(row=header_row, column=j + 1, value=title)
    for i, row in enumerate(CDR_ROWS):
        for j, (_, key) in enumerate(columns):
            c = ws.cell(row=first + i, column=j + 1, value=cell_value(row, key))
            if key in FORMATS:
                c.number_format = FORMATS[key]
    wb.save(path)
    return first


def cdr_xlsxwriter(path, layout, epoch1904=False):
    wb = xlsxwriter.Workbook(path, {"date_1904": epoch1904, "strings_to_numbers": False})
    ws = wb.add_worksheet("CDR")
    fmts = {k: wb.add_format({"num_format": v}) for k, v in FORMATS.items()}
    columns = REORDERED if layout == "reordered" else SPLIT
    if layout == "reordered":
        ws.write_string(0, 0, "Call detail records of 01711000111, 01/01/2025 to 28/02/2025")
        header_row, first = 2, 3
    else:
        header_row, first = 0, 2
    for j, (title, _) in enumerate(columns):
        ws.write_string(header_row, j, title)
    for i, row in enumerate(CDR_ROWS):
        for j, (_, key) in enumerate(columns):
            v = cell_value(row, key)
            if key in ("START", "DAY"):
                ws.write_datetime(first + i, j, v, fmts[key])
            elif key == "TIME":
                ws.write_datetime(first + i, j, v, fmts[key])
            elif isinstance(v, str):
                ws.write_string(first + i, j, v)
            else:
                ws.write_number(first + i, j, v)
    wb.close()
    return first + 1


SMS_ROWS = [
    (D(2025, 1, 5, 10, 0, 0), "01711000111", "01812345000", "SMSMO", "Price €5 – ‘ok’"),
    (D(2025, 1, 5, 10, 1, 30), "01711000111", "01812345000", "SMSMT", "Café at 5? “yes”"),
    (D(2025, 1, 6, 9, 0, 0), "01711000111", "16216", "SMSMT", "Your PIN is 004512"),
]
SMS_HEADER = ["Timestamp", "A Party", "B Party", "Direction", "Message Content"]


def sms_expected(first_row):
    out = []
    for i, (t, a, b, d, text) in enumerate(SMS_ROWS):
        incoming = d == "SMSMT"
        out.append({"Timestamp": wall(t), "PrimaryUserInRecord": a, "OtherPartyOrServiceInRecord": b, "OriginalDirection": d,
                    "Content": text, "Initiator": b if incoming else a, "Recipient": a if incoming else b, "rowIndex": first_row + i})
    return out


def sms_openpyxl(path):
    wb = openpyxl.Workbook()
    ws = wb.active
    ws.append(SMS_HEADER)
    for t, a, b, d, text in SMS_ROWS:
        ws.append([t, a, b, d, text])
        ws.cell(row=ws.max_row, column=1).number_format = "yyyy-mm-dd hh:mm:ss"
    wb.save(path)


BKASH_ROWS = [
    ("8988011234567890123", D(2025, 3, 14, 9, 30, 0), "Cash In", "01711000111", "01812345000", 1500.5, 0.0, 1500.5),
    ("TXN0002", D(2025, 3, 15, 18, 5, 12), "Send Money", "01711000111", "01812345000", 5.0, 0.5, 1495.0),
    ("TXN0003", D(2025, 3, 16, 7, 0, 0), "Payment", "01711000111", "01555123456", 37.0, 0.0, 1458.0),
]
BKASH_HEADER = ["SL", "Trx Id", "Transaction Date", "Transaction Time", "Trx Type", "Sender", "Receiver", "Transacted Amount", "Fee", "Balance"]
DIRECTION = {"Cash In": "CREDIT", "Send Money": "DEBIT", "Payment": "DEBIT"}


def bkash_expected(first_row):
    return [{"trxId": trx, "sl": str(i + 1), "transactionDate": wall(t), "trxType": kind, "sender": s, "receiver": r,
             "transactedAmount": amt, "fee": fee, "balance": bal, "transactionDirection": DIRECTION[kind], "rowIndex": first_row + i}
            for i, (trx, t, kind, s, r, amt, fee, bal) in enumerate(BKASH_ROWS)]


def bkash_openpyxl(path):
    wb = openpyxl.Workbook()
    ws = wb.active
    ws.append(BKASH_HEADER)
    for i, (trx, t, kind, s, r, amt, fee, bal) in enumerate(BKASH_ROWS):
        ws.append([str(i + 1), trx, D(t.year, t.month, t.day), t.time(), kind, s, r, amt, fee, bal])
        ws.cell(row=ws.max_row, column=3).number_format = "dd/mm/yyyy"
        ws.cell(row=ws.max_row, column=4).number_format = "h:mm:ss AM/PM"
    wb.save(path)


def bkash_semicolon_csv(path):
    # As a spreadsheet program in a decimal-comma locale saves it: ";" between
    # fields, "," before the decimals, "." between thousands, a UTF-8 mark.
    def amount(x):
        whole, frac = f"{x:.2f}".split(".")
        return f"{int(whole):,}".replace(",", ".") + "," + frac
    lines = [";".join(BKASH_HEADER)]
    for i, (trx, t, kind, s, r, amt, fee, bal) in enumerate(BKASH_ROWS):
        lines.append(";".join([str(i + 1), trx, t.strftime("%d/%m/%Y"), t.strftime("%H:%M:%S"), kind, s, r, amount(amt), amount(fee), amount(bal)]))
    with open(path, "w", encoding="utf-8-sig", newline="") as f:
        f.write("\r\n".join(lines) + "\r\n")


NAGAD_ROWS = [
    ("1", D(2025, 4, 2, 11, 0, 0), "71ABCD01", "Cash In", "01711000111", "01812345000", "CR", 2500.0, 2500.0),
    ("2", D(2025, 4, 20, 16, 45, 9), "71ABCD02", "Send Money", "01711000111", "01912345678", "DR", 1250.75, 1249.25),
]
NAGAD_HEADER = ["SI.", "TXN_DATE_TIME", "TXN ID", "TXN TYPE", "STATEMENT_FOR_ACC", "TXN_WITH_ACC", "TXN_TYPE_DR_CR", "TXN_AMT", "AVAILABLE_BLC_AFTER_TXN"]


def nagad_expected(first_row):
    return [{"si": si, "TXN_DATE_TIME": wall(t), "TXN_ID": tid, "TXN_TYPE": kind, "STATEMENT_FOR_ACC": acc, "TXN_WITH_ACC": other,
             "TXN_TYPE_DR_CR": "CREDIT" if drcr == "CR" else "DEBIT", "TXN_AMT": amt, "AVAILABLE_BLC_AFTER_TXN": bal, "rowIndex": first_row + i}
            for i, (si, t, tid, kind, acc, other, drcr, amt, bal) in enumerate(NAGAD_ROWS)]


def nagad_xlsxwriter(path):
    wb = xlsxwriter.Workbook(path)
    ws = wb.add_worksheet("Statement")
    stamp = wb.add_format({"num_format": "dd-mmm-yyyy hh:mm:ss"})
    money = wb.add_format({"num_format": "#,##0.00"})
    ws.write_string(0, 0, "Nagad statement of 01711000111")
    ws.write_string(1, 0, "Period: 01/04/2025 - 30/04/2025")
    for j, h in enumerate(NAGAD_HEADER):
        ws.write_string(3, j, h)
    for i, (si, t, tid, kind, acc, other, drcr, amt, bal) in enumerate(NAGAD_ROWS):
        r = 4 + i
        for j, v in enumerate([si, t, tid, kind, acc, other, drcr]):
            if isinstance(v, datetime.datetime):
                ws.write_datetime(r, j, v, stamp)
            else:
                ws.write_string(r, j, v)
        ws.write_number(r, 7, amt, money)
        ws.write_number(r, 8, bal, money)
    wb.close()
    return 5


# Chat exports: (style, lines, date order, messages as (wall clock, sender, text)).
LRM = "\u200e"
NNBSP = "\u202f"
CHATS = {
    "android_day_first.txt": ("day-first", [
        "02/01/2025, 08:01 - Rahim: Taka ready?",
        "13/01/2025, 23:59 - Karim: Haan, 25000",
        "kal bKash e pathabo",
    ], [("2025-01-02 08:01:00", "Rahim", "Taka ready?"),
        ("2025-01-13 23:59:00", "Karim", "Haan, 25000\nkal bKash e pathabo")]),
    "android_month_first.txt": ("month-first", [
        f"1/2/25, 8:00{NNBSP}AM - Rahim: Taka ready?",
        f"1/13/25, 11:59{NNBSP}PM - Karim: Haan",
        f"2/1/25, 12:05{NNBSP}AM - Rahim: <Media omitted>",
    ], [("2025-01-02 08:00:00", "Rahim", "Taka ready?"), ("2025-01-13 23:59:00", "Karim", "Haan"),
        ("2025-02-01 00:05:00", "Rahim", "<Media omitted>")]),
    "ios_day_first.txt": ("day-first", [
        "[01/01/2025, 00:00:01] Rahim: Taka pathao",
        f"{LRM}[01/01/2025, 00:00:05] Karim: {LRM}<attached: 00000012-PHOTO-2025-01-01-00-00-05.jpg>",
        "[31/12/2025, 23:59:59] Rahim: ঠিক আছে 👍",
    ], [("2025-01-01 00:00:01", "Rahim", "Taka pathao"),
        ("2025-01-01 00:00:05", "Karim", f"{LRM}<attached: 00000012-PHOTO-2025-01-01-00-00-05.jpg>"),
        ("2025-12-31 23:59:59", "Rahim", "ঠিক আছে 👍")]),
    "ios_month_first.txt": ("month-first", [
        f"[1/2/25, 8:00:00{NNBSP}AM] Rahim: Taka ready?",
        f"{LRM}[1/2/25, 8:00:09{NNBSP}AM] Karim: {LRM}image omitted",
        f"[12/31/25, 11:59:59{NNBSP}PM] Rahim: ok",
    ], [("2025-01-02 08:00:00", "Rahim", "Taka ready?"), ("2025-01-02 08:00:09", "Karim", f"{LRM}image omitted"),
        ("2025-12-31 23:59:59", "Rahim", "ok")]),
}


def soffice(src, fmt, out_name, tmp):
    outdir = os.path.join(tmp, "lo-" + out_name)
    subprocess.run(["/usr/bin/soffice", "--headless", f"-env:UserInstallation=file://{tmp}/profile", "--convert-to", fmt,
                    "--outdir", outdir, src], check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    produced = os.path.join(outdir, os.listdir(outdir)[0])
    shutil.move(produced, os.path.join(out_dir, out_name))


def ssconvert(src, exporter, out_name):
    subprocess.run(["/usr/bin/ssconvert", "-T", exporter, src, os.path.join(out_dir, out_name)], check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def main():
    if os.path.isdir(out_dir):
        shutil.rmtree(out_dir)
    os.makedirs(out_dir)
    files = []

    def add(name, writer, panel, records, **extra):
        files.append(dict(file=name, writer=writer, panel=panel, records=records, **extra))

    with tempfile.TemporaryDirectory() as tmp:
        src = {}
        for layout in ("reordered", "split"):
            name = f"cdr_{layout}.openpyxl.xlsx"
            first = cdr_openpyxl(os.path.join(out_dir, name), layout)
            add(name, "openpyxl", "cdr", cdr_expected(layout, first))
            src[layout] = os.path.join(out_dir, name)
            name = f"cdr_{layout}.xlsxwriter.xlsx"
            first = cdr_xlsxwriter(os.path.join(out_dir, name), layout)
            add(name, "xlsxwriter", "cdr", cdr_expected(layout, first))
        name = "cdr_split_1904.xlsxwriter.xlsx"
        first = cdr_xlsxwriter(os.path.join(out_dir, name), "split", epoch1904=True)
        add(name, "xlsxwriter (1904 dates)", "cdr", cdr_expected("split", first))
        name = "cdr_split_1904.openpyxl.xlsx"
        first = cdr_openpyxl(os.path.join(out_dir, name), "split", epoch1904=True)
        add(name, "openpyxl (1904 dates)", "cdr", cdr_expected("split", first))

        for layout, first in (("reordered", 4), ("split", 3)):
            soffice(src[layout], "xlsx:Calc MS Excel 2007 XML", f"cdr_{layout}.libreoffice.xlsx", tmp)
            add(f"cdr_{layout}.libreoffice.xlsx", "LibreOffice", "cdr", cdr_expected(layout, first))
            soffice(src[layout], "xls:MS Excel 97", f"cdr_{layout}.libreoffice.xls", tmp)
            add(f"cdr_{layout}.libreoffice.xls", "LibreOffice", "cdr", cdr_expected(layout, first))
            ssconvert(src[layout], "Gnumeric_Excel:xlsx2", f"cdr_{layout}.gnumeric.xlsx")
            add(f"cdr_{layout}.gnumeric.xlsx", "Gnumeric", "cdr", cdr_expected(layout, first))
            ssconvert(src[layout], "Gnumeric_Excel:excel_biff8", f"cdr_{layout}.gnumeric.xls")
            add(f"cdr_{layout}.gnumeric.xls", "Gnumeric", "cdr", cdr_expected(layout, first))
        soffice(os.path.join(out_dir, "cdr_split_1904.xlsxwriter.xlsx"), "xlsx:Calc MS Excel 2007 XML", "cdr_split_1904.libreoffice.xlsx", tmp)
        add("cdr_split_1904.libreoffice.xlsx", "LibreOffice (1904 dates)", "cdr", cdr_expected("split", 3))
        # Delimited text as LibreOffice saves it: UTF-8 with commas, and its "Unicode" (UTF-16) text with tabs.
        soffice(src["reordered"], 'csv:Text - txt - csv (StarCalc):44,34,76', "cdr_reordered.libreoffice.csv", tmp)
        add("cdr_reordered.libreoffice.csv", "LibreOffice (UTF-8, commas)", "cdr", cdr_expected("reordered", 4))
        soffice(src["reordered"], 'csv:Text - txt - csv (StarCalc):9,34,65535', "cdr_reordered.libreoffice-utf16.csv", tmp)
        add("cdr_reordered.libreoffice-utf16.csv", "LibreOffice (UTF-16, tabs)", "cdr", cdr_expected("reordered", 4))

        sms_src = os.path.join(out_dir, "sms.openpyxl.xlsx")
        sms_openpyxl(sms_src)
        add("sms.openpyxl.xlsx", "openpyxl", "sms", sms_expected(2))
        soffice(sms_src, 'csv:Text - txt - csv (StarCalc):59,34,1', "sms.libreoffice-1252.csv", tmp)
        add("sms.libreoffice-1252.csv", "LibreOffice (Windows-1252, semicolons)", "sms", sms_expected(2))
        soffice(sms_src, 'csv:Text - txt - csv (StarCalc):9,34,65535', "sms.libreoffice-utf16.csv", tmp)
        add("sms.libreoffice-utf16.csv", "LibreOffice (UTF-16, tabs)", "sms", sms_expected(2))
        ssconvert(sms_src, "Gnumeric_Excel:excel_biff8", "sms.gnumeric.xls")
        add("sms.gnumeric.xls", "Gnumeric", "sms", sms_expected(2))

        bk_src = os.path.join(out_dir, "bkash_split.openpyxl.xlsx")
        bkash_openpyxl(bk_src)
        add("bkash_split.openpyxl.xlsx", "openpyxl", "bkash", bkash_expected(2))
        soffice(bk_src, "xls:MS Excel 97", "bkash_split.libreoffice.xls", tmp)
        add("bkash_split.libreoffice.xls", "LibreOffice", "bkash", bkash_expected(2))
        bkash_semicolon_csv(os.path.join(out_dir, "bkash_split.decimal-comma.csv"))
        add("bkash_split.decimal-comma.csv", "semicolons and decimal commas (UTF-8 with a mark)", "bkash", bkash_expected(2))

        first = nagad_xlsxwriter(os.path.join(out_dir, "nagad.xlsxwriter.xlsx"))
        add("nagad.xlsxwriter.xlsx", "xlsxwriter", "nagad", nagad_expected(first))
        ssconvert(os.path.join(out_dir, "nagad.xlsxwriter.xlsx"), "Gnumeric_Excel:xlsx2", "nagad.gnumeric.xlsx")
        add("nagad.gnumeric.xlsx", "Gnumeric", "nagad", nagad_expected(first))

    for name, (order, lines, messages) in CHATS.items():
        with open(os.path.join(out_dir, name), "w", encoding="utf-8", newline="") as f:
            f.write("\n".join(lines) + "\n")
        add(name, "chat export", "whatsapp", [{"timestamp": t, "sender": s, **({} if text is None else {"text": text})} for t, s, text in messages],
            dateOrder=order)

    with open(os.path.join(here, "corpus.json"), "w", encoding="utf-8") as f:
        json.dump({"files": files}, f, indent=1, ensure_ascii=False)
        f.write("\n")


main()
