#!/usr/bin/env python3
"""Parses HTML files with html5lib (Debian: python3-html5lib) and reports every parse error.

Exit status 0 when every file parses without an error, 1 when any has errors, 2 when the parser is
missing or a file cannot be read. Usage: check_html_strict.py FILE...
"""
import sys

try:
    import html5lib
except ImportError:
    print("html5lib is missing: install python3-html5lib (scripts/setup.sh does)", file=sys.stderr)
    sys.exit(2)


def check(path):
    try:
        with open(path, "rb") as f:
            data = f.read()
    except OSError as e:
        print(f"{path}: {e}", file=sys.stderr)
        return None
    parser = html5lib.HTMLParser(strict=False, namespaceHTMLElements=False)
    parser.parse(data, transport_encoding="utf-8")
    for (line, col), code, datavars in parser.errors:
        print(f"{path}:{line}:{col}: {code} {datavars}")
    return len(parser.errors)


def main(paths):
    if not paths:
        print(__doc__, file=sys.stderr)
        return 2
    status = 0
    for path in paths:
        errors = check(path)
        if errors is None:
            return 2
        if errors:
            status = 1
    return status


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
