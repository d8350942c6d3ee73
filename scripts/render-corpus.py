#!/usr/bin/env python3
"""Renders every example, every shared acceptance request and every request
fixture of the tests, strict and lenient, and writes each run's exit code,
standard error and standard output under OUT_DIR, so that two builds can be
compared byte for byte:

    scripts/render-corpus.py build/cli/kiv-cli /tmp/before
    ... change, rebuild ...
    scripts/render-corpus.py build/cli/kiv-cli /tmp/after
    diff -r /tmp/before /tmp/after
"""
import glob
import json
import os
import subprocess
import sys


def inputs(root):
    for path in sorted(glob.glob(os.path.join(root, "examples", "**", "*.json"), recursive=True)):
        with open(path, "rb") as f:
            yield os.path.relpath(path, root), f.read(), []
    for path in sorted(glob.glob(os.path.join(root, "cli", "tests", "fixtures", "**", "*.json"), recursive=True)
                       + glob.glob(os.path.join(root, "core", "tests", "fixtures", "regress", "*.json"))):
        with open(path, "rb") as f:
            yield os.path.relpath(path, root), f.read(), []
    shared = os.path.join(root, "..", "shared", "acceptance", "cases")
    for path in sorted(glob.glob(os.path.join(shared, "*", "*.json"))):
        with open(path, "rb") as f:
            case = json.load(f)
        if "stdin_text" in case:
            body = case["stdin_text"].encode()
        elif "stdin" in case:
            body = json.dumps(case["stdin"]).encode()
        else:
            body = b""
        args = case.get("args", [])
        if "--gif" in args:
            continue
        yield "acceptance/" + os.path.relpath(path, shared), body, args


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    cli, out = sys.argv[1], sys.argv[2]
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    count = 0
    for name, body, args in inputs(root):
        for strict in ("1", "0"):
            env = dict(os.environ, KIV_STRICT=strict)
            run = subprocess.run([cli] + args, input=body, capture_output=True, env=env, timeout=120)
            base = os.path.join(out, name.replace("/", "__") + (".strict" if strict == "1" else ".lenient"))
            os.makedirs(out, exist_ok=True)
            with open(base + ".out", "wb") as f:
                f.write(run.stdout)
            with open(base + ".err", "wb") as f:
                f.write(run.stderr + b"\nexit %d\n" % run.returncode)
            count += 1
    print("%d runs written to %s" % (count, out))


if __name__ == "__main__":
    main()
