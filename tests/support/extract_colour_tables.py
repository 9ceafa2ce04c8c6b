#!/usr/bin/env python3
"""Extracts the look-and-feel colour tables from the specification text into test fixtures.

Run once by hand when the tables change; the fixtures are committed and the tests read only them:

    tests/support/extract_colour_tables.py SPEC.md tests/ui/fixtures

Every table headed "| # | JUCE colour id | id | ARGB |" becomes <OUT>/<Class>.colours, named after the first
look-and-feel class (`LookAndFeel...`) that the text names in the section where the table stands, after its
data-model heading. One row per line, tab-separated: row number, JUCE colour id name, numeric id, ARGB as
eight hex digits, and the palette name when the value is given as one.
"""
import pathlib
import re
import sys

HEADER = re.compile(r"^\|\s*#\s*\|\s*JUCE colour id\s*\|\s*id\s*\|\s*ARGB\s*\|\s*$")
ROW = re.compile(r"^\|\s*(\d+)\s*\|\s*([A-Za-z]+::[A-Za-z]+)\s*\|\s*(0x[0-9a-fA-F]+)\s*\|\s*(.+?)\s*\|\s*$")
PLAIN = re.compile(r"^(0x[0-9a-fA-F]{8})$")
NAMED = re.compile(r"^`(Palette::\w+)`\s*\((0x[0-9a-fA-F]{8})\)$")
CLASS = re.compile(r"`(LookAndFeel[A-Z]\w*)`")


def owner_of(lines, table_start):
    section = 0
    for i in range(table_start, -1, -1):
        if lines[i].startswith("# "):
            section = i
            break
    text = lines[section:table_start]
    for i, line in enumerate(text):
        if line.strip() == "**Data model**":
            text = text[i:]
            break
    for line in text:
        m = CLASS.search(line)
        if m:
            return m.group(1)
    raise SystemExit(f"no look-and-feel class named before the table at line {table_start + 1}")


def main():
    if len(sys.argv) != 3:
        raise SystemExit(__doc__)
    lines = pathlib.Path(sys.argv[1]).read_text(encoding="utf-8").splitlines()
    out_dir = pathlib.Path(sys.argv[2])
    out_dir.mkdir(parents=True, exist_ok=True)

    for start, line in enumerate(lines):
        if not HEADER.match(line):
            continue
        rows = []
        for row_line in lines[start + 2:]:
            m = ROW.match(row_line)
            if not m:
                break
            number, name, ident, value = m.groups()
            if int(number) != len(rows):
                raise SystemExit(f"row {number} out of order at line {start + 3 + len(rows)}")
            plain, named = PLAIN.match(value), NAMED.match(value)
            if plain:
                argb, palette = plain.group(1), ""
            elif named:
                palette, argb = named.groups()
            else:
                raise SystemExit(f"unreadable colour '{value}' in row {number}")
            rows.append("\t".join(filter(None, [number, name, ident.lower(), argb.lower(), palette])))
        owner = owner_of(lines, start)
        target = out_dir / f"{owner}.colours"
        target.write_text("\n".join(rows) + "\n", encoding="utf-8")
        print(f"{target}: {len(rows)} rows")


if __name__ == "__main__":
    main()
