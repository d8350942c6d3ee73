#!/usr/bin/env python3
"""Renders every example, every shared acceptance request and every request
fixture of the tests, strict and lenient, and writes each run's exit code,
standard error and standard output under OUT_DIR, so that two builds can be
compared byte for byte. The GIF road runs too: the acceptance cases that ask
for a GIF, and every animated example (named "*_animated", as in the
gallery). Each run works in a fresh temporary folder, named $TMP in its
arguments and in what it prints; every file a run leaves there is copied
beside its record, and its SHA-256 listed in a ".files" record:

    scripts/render-corpus.py build/cli/kiv-cli /tmp/before
    ... change, rebuild ...
    scripts/render-corpus.py build/cli/kiv-cli /tmp/after
    diff -r /tmp/before /tmp/after
"""
import glob
import hashlib
import json
import os
import subprocess
import sys
import tempfile


def inputs(root):
    for path in sorted(glob.glob(os.path.join(root, "examples", "**", "*.json"), recursive=True)):
        with open(path, "rb") as f:
            body = f.read()
        name = os.path.relpath(path, root)
        yield name, body, []
        stem = os.path.splitext(os.path.basename(path))[0]
        if stem.endswith("_animated"):
            yield name + ".gif", body, ["--gif", "$TMP/%s.gif" % stem]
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
        yield "acceptance/" + os.path.relpath(path, shared), body, args


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    cli, out = sys.argv[1], sys.argv[2]
    if os.sep in cli:
        cli = os.path.abspath(cli)  # the runs work in folders of their own
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    os.makedirs(out, exist_ok=True)
    count = 0
    for name, body, args in inputs(root):
        for strict in ("1", "0"):
            env = dict(os.environ, KIV_STRICT=strict)
            base = os.path.join(out, name.replace("/", "__") + (".strict" if strict == "1" else ".lenient"))
            with tempfile.TemporaryDirectory() as tmp:
                argv = [a.replace("$TMP", tmp) for a in args]
                run = subprocess.run([cli] + argv, input=body, capture_output=True, env=env, timeout=300, cwd=tmp)
                # The folder's name differs from run to run; what the run
                # prints names it as its arguments do.
                stdout = run.stdout.replace(tmp.encode(), b"$TMP")
                stderr = run.stderr.replace(tmp.encode(), b"$TMP")
                left = []
                for file in sorted(os.listdir(tmp)):
                    with open(os.path.join(tmp, file), "rb") as f:
                        data = f.read()
                    with open(base + "." + file, "wb") as f:
                        f.write(data)
                    left.append("%s %s %d\n" % (file, hashlib.sha256(data).hexdigest(), len(data)))
            with open(base + ".out", "wb") as f:
                f.write(stdout)
            with open(base + ".err", "wb") as f:
                f.write(stderr + b"\nexit %d\n" % run.returncode)
            if left or "--gif" in args:
                with open(base + ".files", "w") as f:
                    f.write("".join(left))
            count += 1
    print("%d runs written to %s" % (count, out))


if __name__ == "__main__":
    main()
