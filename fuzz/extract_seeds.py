#!/usr/bin/env python3
"""Writes seed requests for the fuzzer from the JSON written in the tests.

Every raw string literal R"(...)" of the C++ tests that reads as JSON becomes
one request: a figure as the request's "spec", a layer inside a one-layer
plot, anything else as the "spec" itself (where it is refused, which is a road
worth covering too). Each request carries a small table of numbers and texts.

usage: extract_seeds.py OUT_DIR TEST_DIR...
"""
import hashlib
import json
import pathlib
import re
import sys

RAW = re.compile(r'R"\((.*?)\)"', re.S)
TABLE = {
    "floats": {"a": [1, 2, 3, None], "b": [4.5, -1, 9, 0], "x": [0, 1, 2, 3], "y": [3, 1, 2, 0]},
    "strings": {"g": ["p", "q", "p", None], "label": ["a", "b", "c", "d"]},
    "levels": {"g": ["q", "p"]},
    "dates": {"x": "day"},
}


def request_for(value):
    if isinstance(value, dict) and "mark" in value:
        value = {"data": "t", "layers": [value]}
    if isinstance(value, dict) and "layers" in value and "data" not in value:
        value = dict(value, data="t")
    return {"spec": value, "data": {"t": TABLE}}


def main():
    out = pathlib.Path(sys.argv[1])
    out.mkdir(parents=True, exist_ok=True)
    count = 0
    for test_dir in sys.argv[2:]:
        for source in sorted(pathlib.Path(test_dir).glob("*")):
            if source.suffix not in (".cpp", ".h"):
                continue
            for text in RAW.findall(source.read_text(errors="replace")):
                try:
                    value = json.loads(text)
                except ValueError:
                    continue
                body = json.dumps(request_for(value)).encode()
                name = hashlib.sha1(body).hexdigest()
                (out / name).write_bytes(body)
                count += 1
    print(f"extract_seeds: {count} requests from the tests", file=sys.stderr)


if __name__ == "__main__":
    main()
