#!/usr/bin/env python3
"""Extracts the look-and-feel colour tables from the specification text into test fixtures.

Run once by hand when the tables change; the fixtures are committed and the tests read only them:

    tests/support/extract_colour_tables.py SPEC.md tests/ui/fixtures

Every table headed "| # | JUCE colour id | id | ARGB |" becomes <OUT>/<Class>.colours, named after the first
look-and-feel class (`LookAndFeel...`) that the text names in the section where the table stands, after its
data-model heading. One row per line, tab-separated: row number, JUCE colour id name, numeric id, ARGB as
eight hex digits, and the palette name when the value is given as one.

The tables given as changes to another table become full tables of their own in the same format:
- "| JUCE colour id | id | ARGB |": the changes of a table that is "the ids of `Base`'s table except X"; the
  fixture is the base table without X, with the changed values (and no palette names);
- "| JUCE colour id | ClassA | ClassB | ... |": second tables of subclasses of the table before it; each class's
  fixture is the colours in force after both tables, in the first table's order;
- the toolbar's id list ("in this order: ...") with the values of JUCE's LookAndFeel_V2 "except these N":
  the rows that keep JUCE's value hold "v2" in place of the ARGB;
- "applies the colour table of `Base` (...) with seven values changed (ARGB): `X` 0x...; ...": the base
  fixture with those values.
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


NAMED_ID = re.compile(r"`([A-Z][A-Za-z]+::[A-Za-z]+)`")
VALUE = re.compile(r"0x[0-9a-fA-F]{8}")
CHANGES_HEADER = re.compile(r"^\|\s*JUCE colour id\s*\|\s*id\s*\|\s*ARGB\s*\|\s*$")
SUBCLASS_HEADER = re.compile(r"^\|\s*JUCE colour id\s*((?:\|\s*\w+\s*)+)\|\s*$")


def write(out_dir, owner, rows):
    """rows: (name, id, argb or 'v2', palette)"""
    lines = ["\t".join(filter(None, [str(i), name, ident, argb, palette])) for i, (name, ident, argb, palette) in enumerate(rows)]
    target = out_dir / f"{owner}.colours"
    target.write_text("\n".join(lines) + "\n", encoding="utf-8")
    print(f"{target}: {len(rows)} rows")


def table_rows(lines, start):
    rows = []
    for row_line in lines[start + 2:]:
        if not row_line.startswith("|"):
            break
        rows.append([c.strip() for c in row_line.strip().strip("|").split("|")])
    return rows


def assignments(text):
    """`A::x`, `B::y` 0x... ; ... -> {name: argb}"""
    result = {}
    for part in re.split(r";", text):
        value = VALUE.search(part)
        if not value:
            continue
        for name in NAMED_ID.findall(part[:value.start()]):
            result[name] = value.group(0).lower()
    return result


def derived_tables(lines, tables, out_dir):
    ids = {name: ident for rows in tables.values() for (name, ident, _, _) in rows}

    for start, line in enumerate(lines):
        if CHANGES_HEADER.match(line):
            owner = owner_of(lines, start)
            rule = re.search(r"the ids of `(\w+)`'s table except ([A-Za-z]+::[A-Za-z]+)", "\n".join(lines[start - 4:start]))
            if not rule:
                raise SystemExit(f"no base table named before the change table at line {start + 1}")
            base, excluded = rule.groups()
            changes = {r[0]: r[2].lower() for r in table_rows(lines, start)}
            rows = [(n, i, changes.get(n, a), "") for (n, i, a, _) in tables[base] if n != excluded]
            if len(changes) != sum(1 for (n, _, _, _) in tables[base] if n in changes):
                raise SystemExit(f"change table at line {start + 1} names ids its base does not hold")
            tables[owner] = rows
            write(out_dir, owner, rows)
            continue

        m = SUBCLASS_HEADER.match(line)
        if m and "ARGB" not in m.group(1) and "#" not in m.group(1):
            owners = [c.strip() for c in m.group(1).strip().strip("|").split("|")]
            base = owner_of(lines, start)
            cells = table_rows(lines, start)
            for column, owner in enumerate(owners, start=1):
                changes = {r[0]: r[column].lower() for r in cells}
                rows = [(n, i, changes.get(n, a), "") for (n, i, a, _) in tables[base]]
                tables[owner] = rows
                write(out_dir, owner, rows)

    text = "\n".join(lines)
    toolbar = re.search(r"^- Colour table\. The constructor calls `setColour` for (\d+) JUCE colour IDs, in this order: (.*?)\. "
                        r"Each ID gets the value that JUCE's `LookAndFeel_V2` gives it by default, except these (\d+) \(ARGB\):\n"
                        r"((?:  - .*\n)+)", text, re.M)
    if toolbar:
        count, order, changed, bullets = toolbar.groups()
        owner = owner_of(lines, text[:toolbar.start()].count("\n"))
        names = []
        for item in order.split(", "):
            group = re.match(r"the \w+ `(\w+)` colours from `(\w+)` to `(\w+)`", item)
            if group:
                prefix, first, last = group.groups()
                family = [n for n in ids if n.startswith(prefix + "::")]
                names += family[family.index(f"{prefix}::{first}"):family.index(f"{prefix}::{last}") + 1]
            else:
                names.append(NAMED_ID.match(item.strip()).group(1))
        changes = assignments(bullets)
        if len(names) != int(count) or len(changes) != int(changed):
            raise SystemExit(f"toolbar table: {len(names)} ids and {len(changes)} values, expected {count} and {changed}")
        rows = [(n, ids[n], changes.get(n, "v2"), "") for n in names]
        tables[owner] = rows
        write(out_dir, owner, rows)

    for m in re.finditer(r"applies the colour table of `(\w+)` \([^)]*\) with (\w+) values changed \(ARGB\): (.*?)\.\n", text):
        base, _, listed = m.groups()
        owner = owner_of(lines, text[:m.start()].count("\n"))
        changes = assignments(listed)
        rows = [(n, i, changes.get(n, a), "") for (n, i, a, _) in tables[base]]
        tables[owner] = rows
        write(out_dir, owner, rows)


def main():
    if len(sys.argv) != 3:
        raise SystemExit(__doc__)
    lines = pathlib.Path(sys.argv[1]).read_text(encoding="utf-8").splitlines()
    out_dir = pathlib.Path(sys.argv[2])
    out_dir.mkdir(parents=True, exist_ok=True)

    tables = {}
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
            rows.append((name, ident.lower(), argb.lower(), palette))
        owner = owner_of(lines, start)
        tables[owner] = rows
        write(out_dir, owner, rows)

    derived_tables(lines, tables, out_dir)


if __name__ == "__main__":
    main()
