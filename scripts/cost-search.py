#!/usr/bin/env python3
"""A cost search: generates random valid figures of every mark, transform,
coordinate space, facet, play, page and GIF shape, with tables and texts up
to a few megabytes and up to a thousand layers, runs each through kiv-cli
with the meter's counts reported (KIV_METER_REPORT=1), and keeps every input
whose work outran what the meter counted:

  time    its CPU time (user and system) passes NS nanoseconds per unit the
          meter charged, plus SLACK seconds (a loop the meter misses);
  memory  its peak resident memory passes what the meter held by a wide
          margin (MARGIN times it plus 512 MB), or 2 GB when the meter
          reports no memory;
  stopped it ran past the run's own limit of CPU time (TIMEOUT, 60 s), or
          was ended by a signal;
  crash   it exited with a code other than 0, 1 or 2.

    scripts/cost-search.py [--cli build/cli/kiv-cli] [--seconds 600] [--jobs 2] [--seed 1]
                           [--out build-search/found] [--timeout 60] [--gib 4]
    scripts/cost-search.py --replay build-search/found/NAME.json

Case i of a seed is the same request on every machine: the requests are
drawn from a stream seeded with (seed, i), and the cases are run in order
until the seconds are spent (the order in which the jobs finish, and so the
cases reached, depends on the machine). Each finding is kept as NAME.json
(the request) and NAME.run.json (its arguments, an argument ENV:NAME=VALUE
standing for a variable of its environment; what the run measured and what
the meter counted), and printed as one line with a guess at its kind:
the figure's shape (road, page, facets, frames) and its layers' marks and
transforms. A summary by kind, and the share of requests the grammar
refused (exit 2: a generator that made an invalid figure), ends the run.
"""
import argparse
import json
import math
import os
import random
import signal
import subprocess
import sys
import tempfile
import threading
import time
from concurrent.futures import ThreadPoolExecutor

METER_LINE = "kiv-meter: "

# ---- Tables ----


class Table:
    """A table built column by column; a column is written as JSON text."""

    def __init__(self, rows):
        self.rows = rows
        self.floats = {}
        self.strings = {}
        self.levels = {}
        self.dates = {}

    def json_text(self):
        parts = []
        for key, cols in (("floats", self.floats), ("strings", self.strings)):
            if cols:
                parts.append('"%s": {%s}' % (key, ", ".join('"%s": %s' % (n, v) for n, v in cols.items())))
        if self.levels:
            parts.append('"levels": %s' % json.dumps(self.levels))
        if self.dates:
            parts.append('"dates": %s' % json.dumps(self.dates))
        return "{" + ", ".join(parts) + "}"


def numbers(rng, n, shape):
    """n numbers of a shape, as a JSON array's text."""
    if shape == "uniform":
        vals = ("%.2f" % (rng.random() * 100) for _ in range(n))
    elif shape == "normal":
        vals = ("%.2f" % rng.gauss(0, 25) for _ in range(n))
    elif shape == "sorted":
        vals = (str(i) for i in range(n))
    elif shape == "equal":
        vals = ("5" for _ in range(n))
    elif shape == "few":
        k = rng.choice([2, 3, 7, 20])
        vals = (str(rng.randrange(k)) for _ in range(n))
    elif shape == "positive":
        vals = ("%.3g" % math.exp(rng.uniform(-3, 12)) for _ in range(n))
    elif shape == "huge":
        vals = ("%.6g" % (rng.choice([-1, 1]) * 10 ** rng.uniform(-300, 300)) for _ in range(n))
    elif shape == "gappy":
        vals = (("%.2f" % rng.gauss(50, 20)) if rng.random() > 0.2 else "null" for _ in range(n))
    else:  # "steps": sorted with repeats
        vals = (str(i // 7) for i in range(n))
    return "[" + ",".join(vals) + "]"


def texts(rng, n, levels, prefix, length=0):
    """n texts among `levels` distinct ones (prefix and a number, padded to
    `length` with letters), as a JSON array's text."""
    pad = "x" * max(0, length - len(prefix) - 6)
    if rng.random() < 0.3:
        return "[" + ",".join('"%s%d%s"' % (prefix, i % levels, pad) for i in range(n)) + "]"
    return "[" + ",".join('"%s%d%s"' % (prefix, rng.randrange(levels), pad) for _ in range(n)) + "]"


def log_int(rng, lo, hi):
    """A whole number from lo to hi, uniform in its logarithm."""
    return int(round(math.exp(rng.uniform(math.log(lo), math.log(hi)))))


def words(rng, chars):
    out, size = [], 0
    while size < chars:
        w = "w%d" % rng.randrange(1000)
        out.append(w)
        size += len(w) + 1
    return " ".join(out)


# ---- Layers ----

# Recipes of valid layers, by family (the layers of one plot come from one
# family, so that their axes read columns of one kind): mark, transforms,
# bindings (channel -> column of the plot's table) and parameter records.
# Columns: x, y, z (numbers), v (positive numbers), c, d (categories), g
# (colour groups), l (labels), a, b (a network's ends, in the table "net").
FAMILIES = {
    "xy": [
        ("point", [], "x=x y=y", {}),
        ("point", [], "x=x y=y color=g size=v", {}),
        ("point", [], "x=x y=y opacity=v", {}),
        ("point", ["mean"], "x=x y=y", {}),
        ("point", ["max"], "x=x y=y color=g", {}),
        ("point", ["smooth"], "x=x y=y", {}),
        ("line", [], "x=x y=y", {}),
        ("line", [], "x=x y=y color=g", {}),
        ("line", ["smooth"], "x=x y=y", {}),
        ("line", ["smooth"], "x=x y=y color=g", {}),
        ("line", ["mean"], "x=x y=y", {}),
        ("line", ["confidence"], "x=x y=y", {}),
        ("area", ["stack"], "x=x y=v color=g", {}),
        ("area", ["sum"], "x=x y=v", {}),
        ("step", [], "x=x y=y", {}),
        ("ribbon", ["smooth_band"], "x=x y=y", {}),
        ("ribbon", ["smooth_band"], "x=x y=y color=g", {}),
        ("ribbon", ["range"], "x=x y=y", {}),
        ("ribbon", ["deviation"], "x=x y=y", {}),
        ("text", [], "x=x y=y label=l", {}),
        ("text", ["repel"], "x=x y=y label=l", {}),
        ("path", [], "x=x y=y", {}),
        ("path", [], "x=x y=y group=g", {}),
        ("path", ["density"], "x=x y=y", {"density": {"levels": "LEVELS"}}),
        ("path", ["density"], "x=x y=y group=g", {}),
        ("rule", [], "y=y color=c", {}),
        ("zone", ["bin"], "x=x y=y", {"bin": {"bins": "BINS2"}}),
        ("zone", ["bin"], "x=x y=y", {"bin": {"bins": "BINS2", "tiling": "hex"}}),
        ("zone", ["density"], "x=x y=y", {}),
        ("box", [], "x=x y=y", {}),
    ],
    "x": [
        ("point", ["density"], "x=x", {}),
        ("line", ["density"], "x=x", {}),
        ("line", ["density"], "x=x color=g", {}),
        ("line", ["bin"], "x=x", {"bin": {"bins": "BINS"}}),
        ("area", ["density"], "x=x", {}),
        ("bar", ["bin"], "x=x", {"bin": {"bins": "BINS"}}),
        ("bar", ["bin", "stack"], "x=x color=g", {"bin": {"bins": "BINS"}}),
        ("step", ["bin"], "x=x", {"bin": {"bins": "BINS"}}),
        ("rule", [], "x=x", {}),
    ],
    "y": [
        ("bar", ["bin"], "y=x", {"bin": {"width": "WIDTH"}}),
    ],
    "cx": [
        ("point", ["jitter"], "x=c y=y", {}),
        ("point", ["dodge"], "x=c y=y color=g", {}),
        ("point", ["median"], "x=c y=y", {}),
        ("point", ["quantile"], "x=c y=y", {"quantile": {"p": 0.9}}),
        ("bar", [], "x=c y=v", {}),
        ("bar", ["dodge"], "x=c y=v color=g", {}),
        ("bar", ["stack"], "x=c y=v color=g", {}),
        ("bar", ["stack"], "x=c y=v color=g", {"stack": {"share": True}}),
        ("bar", ["mean"], "x=c y=v", {}),
        ("interval", ["confidence"], "x=c y=y", {}),
        ("interval", ["confidence", "dodge"], "x=c y=y color=g", {}),
        ("interval", ["range"], "x=c y=y", {}),
        ("interval", ["deviation"], "x=c y=y", {}),
        ("box", [], "x=c y=y", {}),
        ("box", ["dodge"], "x=c y=y color=g", {}),
        ("ribbon", ["density"], "x=c y=y", {}),
    ],
    "count": [
        ("point", ["count"], "x=c", {}),
        ("bar", ["count"], "x=c", {}),
        ("bar", ["count"], "x=c color=g", {}),
        ("bar", ["proportion"], "x=c", {}),
    ],
    "cells": [
        ("zone", ["count"], "x=c y=d", {}),
        ("zone", ["mean"], "x=c y=d color=v", {}),
        ("zone", ["cluster"], "x=c y=d color=v", {"cluster": {"value": "v", "over": "d"}}),
        ("path", ["cluster"], "x=c y=d color=v", {"cluster": {"value": "v", "over": "d"}}),
    ],
    "partition": [
        ("zone", ["partition"], "x=v", {"partition": {"levels": ["c", "d"]}}),
        ("zone", ["partition"], "x=v color=c", {"partition": {"levels": ["c", "d", "g"], "cross": True}}),
        ("text", ["partition"], "x=v label=l", {"partition": {"levels": ["c", "d"]}}),
    ],
    "flow": [
        ("ribbon", ["flow"], "y=v color=c", {"flow": {"stages": ["c", "d"]}}),
        ("zone", ["flow"], "y=v", {"flow": {"stages": ["c", "d"]}}),
    ],
}
# How often each family is chosen.
FAMILY_WEIGHTS = {"xy": 40, "x": 12, "y": 2, "cx": 20, "count": 6, "cells": 8, "partition": 6, "flow": 4}

# Layers of a network plot, over the table "net".
NETWORK = [
    ("edge", ["layout"], "", {"layout": {"from": "a", "to": "b"}}),
    ("point", ["layout"], "", {"layout": {"from": "a", "to": "b"}}),
    ("text", ["layout", "repel"], "label=a", {"layout": {"from": "a", "to": "b"}}),
]

# Layers of a three-dimensional space.
SPACE = [
    ("point", [], "x=x y=y z=z", {}),
    ("surface", [], "x=x y=y z=z", {}),
    ("bar", [], "x=x y=y z=v", {}),
    ("line", [], "x=x y=y z=z", {}),
]

# Fixed looks a mark may take.
STYLES = {
    "point": [{"size": 0.5}, {"size": 40}, {"size": 100000}, {"opacity": 0.3}, {"border_size": 3},
              {"shape": "square"}, {"color": "steelblue"}],
    "text": [{"size": 3}, {"size": 200}, {"color": "steelblue"}],
    "line": [{"size": 0.5}, {"size": 30}, {"color": "steelblue"}],
    "bar": [{"opacity": 0.4}, {"border_size": 2}, {"color": "steelblue"}],
}


def recipe_name(r):
    return r[0] + "".join(" * " + t for t in r[1])


class Figure:
    """What a generated plot asks of its table, and the names of its layers."""

    def __init__(self):
        self.columns = set()  # columns of "t" the plot reads
        self.u_columns = set()  # columns of the still table "u"
        self.net = False
        self.kinds = set()  # recipe names
        self.flags = set()
        self.most_levels = None  # a ceiling on the categories of c and d (clustering takes at most 1,000)
        self.play_levels = None  # levels of the play column p
        self.lenient = False  # drawn under KIV_STRICT=0: the checker's findings are printed, not refused


def layer_json(rng, recipe, fig, still):
    mark, transforms, bindings, params = recipe
    enc = {}
    for b in bindings.split():
        ch, col = b.split("=")
        enc[ch] = {"field": col}
        if recipe in NETWORK:
            continue
        (fig.u_columns if still else fig.columns).add(col)
    out = {"mark": mark, "encodings": enc}
    if transforms:
        out["transforms"] = list(transforms)
    for key, rec in params.items():
        rec = dict(rec)
        for k, v in rec.items():
            if v == "BINS":
                rec[k] = log_int(rng, 1, 1000000)
            elif v == "BINS2":
                rec[k] = log_int(rng, 1, 1000)
            elif v == "WIDTH":
                rec[k] = rng.choice([0.001, 0.01, 0.5, 5])
            elif v == "LEVELS":
                rec[k] = log_int(rng, 1, 100)
        for col in (rec["levels"] if key == "partition" else []) + rec.get("stages", []):
            (fig.u_columns if still else fig.columns).add(col)
        if key == "cluster":
            fig.most_levels = 1000
            (fig.u_columns if still else fig.columns).update([rec["value"], rec["over"]])
        out[key] = rec
    if rng.random() < 0.3 and mark in STYLES:
        style = rng.choice(STYLES[mark])
        if not ("color" in style and "color" in enc):
            out["style"] = style
    if still:
        out["data"] = "u"
    fig.kinds.add(recipe_name(recipe))
    return out


def plot_json(rng, fig, gif, cells):
    """One random plot (a cell of a page of `cells` when it is more than 1):
    its coordinate space, layers, facets, frames and keys."""
    family = rng.choices(list(FAMILY_WEIGHTS), list(FAMILY_WEIGHTS.values()))[0]
    spaces = {"xy": ["flat"] * 12 + ["polar", "globe", "map", "nest", "space", "network"],
              "x": ["flat"] * 6 + ["polar"], "cx": ["flat"] * 6 + ["polar", "nest"], "count": ["flat"] * 4 + ["polar"]}
    space = rng.choice(spaces.get(family, ["flat"]))
    if space == "network":
        pool, fig.net = NETWORK, True
    elif space == "space":
        pool = SPACE
    else:
        pool = FAMILIES[family]
    if space != "flat":
        fig.flags.add(space)
    # Many layers are mostly copies of one or two recipes; a page's cells
    # together hold at most about 40,000.
    count = log_int(rng, 1, 1000) if rng.random() < 0.35 else rng.randint(1, 4)
    count = max(1, min(count, 40000 // cells))
    chosen = [rng.choice(pool) for _ in range(rng.randint(1, 3))]
    layers = []
    still_share = 0.2 if rng.random() < 0.3 and space != "network" else 0.0
    for i in range(count):
        r = chosen[i % len(chosen)]
        layers.append(layer_json(rng, r, fig, rng.random() < still_share and r not in NETWORK))
    if count >= 50:
        fig.flags.add("layers")
    p = {"data": "net" if space == "network" else "t", "layers": layers}
    if space == "network":
        for ly in layers:
            ly["data"] = "net"
    if space in ("polar", "map", "globe", "network", "space"):
        p["coord"] = {space: {}}
    elif space == "nest":
        p["coord"] = "nest"
    if space != "network":
        if rng.random() < 0.25:
            p["facet"] = {"col": "f"} if rng.random() < 0.6 else {"col": "f", "row": "h"}
            if "row" not in p["facet"] and rng.random() < 0.5:
                p["facet"]["wrap"] = rng.randint(1, 30)
            fig.columns.add("f")
            if "row" in p["facet"]:
                fig.columns.add("h")
            fig.flags.add("facet")
        if gif or rng.random() < 0.2:
            # Many frames play fast enough to loop within the checker's patience.
            fig.play_levels = fig.play_levels or log_int(rng, 1, 1000)
            for ly in layers:
                if ly.get("data") != "u":
                    ly["encodings"]["play"] = {"field": "p"}
                    if fig.play_levels > 40:
                        ly["encodings"]["play"]["speed"] = fig.play_levels / 20
            fig.columns.add("p")
            fig.flags.add("play")
    if family in ("xy", "x", "cx") and space in ("flat", "polar"):
        if rng.random() < 0.1:
            brushed = "c" if family == "cx" else "x"
            p["brush"] = [{"field": "c", "levels": ["c1"]}] if brushed == "c" else [{"field": "x", "at": [20, 60]}]
            fig.columns.add(brushed)
            fig.flags.add("brush")
        if rng.random() < 0.08:
            k = log_int(rng, 3, 100000 if cells == 1 else 100)
            pts = [[round(50 + 45 * math.cos(2 * math.pi * i / k), 3), round(40 * math.sin(2 * math.pi * i / k), 3)]
                   for i in range(k)]
            p["region"] = {"x": "x", "y": "y", "path": pts}
            fig.columns.update(["x", "y"])
            fig.flags.add("region")
        if rng.random() < 0.1 and family == "cx":
            p["order"] = {"field": "v"}
            fig.columns.add("v")
        if rng.random() < 0.08 and family != "cx" and fig.lenient:
            p["x"] = {"field": "x", "scale": "log"}
            fig.columns.add("x")
    if rng.random() < 0.1:
        p["title"] = words(rng, log_int(rng, 10, 300000 if cells == 1 else 1000))
        fig.flags.add("title")
    if rng.random() < 0.15 and cells == 1:
        p["theme"] = {"width": log_int(rng, 40, 100000), "height": log_int(rng, 40, 20000)}
        if gif:
            p["theme"] = {"width": log_int(rng, 40, 2000), "height": log_int(rng, 40, 2000)}
    return p


def request(rng):
    """A random request: its JSON text, its arguments and its kind."""
    fig = Figure()
    fig.lenient = rng.random() < 0.25
    if fig.lenient:
        fig.flags.add("lenient")
    road = rng.choices(["svg", "page", "gif"], [60, 20, 20])[0]
    args = []
    if road == "page":
        cells = log_int(rng, 2, 400)
        per_row = max(1, int(math.sqrt(cells)))
        while cells % per_row:
            per_row -= 1
        plots = [plot_json(rng, fig, False, cells) for _ in range(min(cells, 3))]
        rows = []
        for r in range(cells // per_row):
            row = []
            for c in range(per_row):
                cell = json.loads(json.dumps(plots[(r * per_row + c) % len(plots)]))
                cell["theme"] = {"width": 200, "height": 150}
                row.append(cell)
            rows.append({"arrange": "beside", "cells": row})
        spec = {"arrange": "below", "cells": rows}
        fig.flags.add("page%d" % cells if cells < 10 else "page")
    else:
        spec = plot_json(rng, fig, road == "gif", 1)
    if road == "gif":
        args = ["--gif", "GIF", "--scale", "%.2g" % math.exp(rng.uniform(math.log(0.5), math.log(6)))]
        fig.flags.add("gif")

    # The tables, sized to a budget of bytes.
    budget = log_int(rng, 200, 6000000)
    tables = {}
    label_len = log_int(rng, 1, 20000) if rng.random() < 0.3 else rng.randint(1, 12)
    t_cols = set(fig.columns) | ({"x", "y"} if not fig.columns else set())
    widths = {"l": label_len + 3}
    per_row = sum(widths.get(c, 7) for c in t_cols) + 1
    if rng.random() < 0.1:  # unread columns
        extra = log_int(rng, 1, 60)
        t_cols |= {"w%d" % i for i in range(extra)}
        per_row += 7 * extra
        fig.flags.add("wide")
    rows = max(1, min(budget // per_row, 2000000))
    tables["t"] = make_table(rng, rows, t_cols, fig)
    if fig.u_columns:
        u_rows = max(1, min(log_int(rng, 1, 200000), budget // (sum(widths.get(c, 7) for c in fig.u_columns) + 1)))
        tables["u"] = make_table(rng, u_rows, fig.u_columns | {"x", "y"}, fig)
        fig.flags.add("still")
    if fig.net:
        nodes = log_int(rng, 2, 6000)
        edges = max(nodes - 1, log_int(rng, 1, 4 * nodes))
        t = Table(edges)
        t.strings["a"] = "[" + ",".join('"n%d"' % ((i + 1) % nodes) for i in range(edges)) + "]"
        # A tree, then edges between distinct nodes.
        t.strings["b"] = "[" + ",".join('"n%d"' % (rng.randrange(i + 1) if i + 1 < nodes else
                                                   ((i + 1) % nodes + 1 + rng.randrange(nodes - 1)) % nodes)
                                        for i in range(edges)) + "]"
        tables["net"] = t
    text = '{"spec": %s, "data": {%s}%s}' % (
        json.dumps(spec), ", ".join('"%s": %s' % (n, t.json_text()) for n, t in tables.items()),
        ', "salt": "%s"' % ("s" * log_int(rng, 1, 3000000)) if rng.random() < 0.05 else "")
    kind = "/".join(sorted(fig.flags)) + ("|" if fig.flags else "") + ",".join(sorted(fig.kinds))
    if fig.lenient:
        args = ["ENV:KIV_STRICT=0"] + args
    return text, args, kind


def make_table(rng, rows, cols, fig):
    t = Table(rows)
    for c in sorted(cols):
        if c in ("x", "y", "z"):
            shapes = ["uniform", "normal", "sorted", "equal", "few", "steps"]
            if fig.lenient:
                shapes += ["gappy", "huge"]
            t.floats[c] = numbers(rng, rows, rng.choice(shapes if rng.random() < 0.3 else ["uniform", "normal"]))
        elif c == "v":
            t.floats[c] = numbers(rng, rows, rng.choice(["positive", "uniform", "few"]))
        elif c in ("c", "d", "g"):
            k = log_int(rng, 1, max(1, rows))
            if c == "g":
                k = min(k, log_int(rng, 1, 3000))
            elif fig.most_levels:
                k = min(k, fig.most_levels)
            t.strings[c] = texts(rng, rows, k, c)
            if rng.random() < 0.1:
                t.levels[c] = ["%s%d" % (c, i) for i in range(max(k, log_int(rng, 1, 100000)))]
                fig.flags.add("levels")
        elif c in ("f", "h"):
            k = log_int(rng, 1, 400) if rng.random() < 0.8 else log_int(rng, 1, 5000)
            t.strings[c] = texts(rng, rows, k, c)
        elif c == "p":
            k = fig.play_levels or 2
            if rng.random() < 0.5:
                t.floats[c] = "[" + ",".join(str(i % k) for i in range(rows)) + "]"
            else:
                t.strings[c] = texts(rng, rows, k, "p")
                if rng.random() < 0.2:
                    t.levels[c] = ["p%d" % i for i in range(k)]
                    fig.flags.add("levels")
        elif c == "l":
            length = log_int(rng, 1, 20000) if rng.random() < 0.3 else rng.randint(1, 12)
            t.strings[c] = texts(rng, rows, max(1, rows), "L", length)
        else:  # unread
            if rng.random() < 0.5:
                t.floats[c] = numbers(rng, rows, "uniform")
            else:
                t.strings[c] = texts(rng, rows, log_int(rng, 1, max(1, rows)), c)
                if rng.random() < 0.2:
                    t.levels[c] = ["%s%d" % (c, i) for i in range(log_int(rng, 1, 100000))]
                    fig.flags.add("levels")
    return t


# ---- Running ----


def meter_report(stderr_text):
    """The meter's counts by name, from its report line, or None."""
    for line in stderr_text.splitlines():
        if line.startswith(METER_LINE):
            counts = {}
            for word in line[len(METER_LINE):].split():
                name, _, value = word.partition("=")
                try:
                    counts[name] = float(value)
                except ValueError:
                    pass
            return counts
    return None


# Runs one command as a child of its own and writes the child's exit status,
# CPU seconds and peak resident memory to a file. The search starts this
# small process, which starts kiv-cli: a process that this one (holding the
# requests it generated) started directly would carry this one's peak memory
# in its own. Python starts a process without copying its memory (vfork),
# yet the kernel still folds the memory it held at the new program's start
# into the process's peak, so even prlimit's peak, or kiv-cli's in its place,
# would be this one's; a child started by the small process carries only the
# small process's few megabytes.
RUNNER = r"""
import os, sys
pid = os.fork()
if pid == 0:
    try:
        os.execv(sys.argv[2], sys.argv[2:])
    finally:
        os._exit(127)
_, status, usage = os.wait4(pid, 0)
with open(sys.argv[1], "w") as f:
    f.write("%d %r %d" % (status, usage.ru_utime + usage.ru_stime, usage.ru_maxrss))
"""


def run_one(cli, body, args, timeout, gib, workdir):
    """Runs kiv-cli on the request; returns what the run measured."""
    req = os.path.join(workdir, "req.json")
    with open(req, "w") as f:
        f.write(body)
    gif = os.path.join(workdir, "out.gif")
    measured = os.path.join(workdir, "measured")
    if os.path.exists(measured):
        os.remove(measured)
    env = dict(os.environ, KIV_METER_REPORT="1")
    for a in args:
        if a.startswith("ENV:"):
            name, _, value = a[4:].partition("=")
            env[name] = value
    args = [gif if a == "GIF" else a for a in args if not a.startswith("ENV:")]
    limit = int(gib * (1 << 30))

    # The limits are set by prlimit, which then becomes the runner, rather
    # than in a function run after fork: with no such function the process
    # is made without copying this one's memory. The runner and kiv-cli
    # inherit them; the runner's own CPU time and memory are not counted.
    limited = ["prlimit", "--as=%d" % limit, "--cpu=%d:%d" % (int(timeout), int(timeout) + 5), "--",
               sys.executable, "-c", RUNNER, measured]

    t0 = time.monotonic()
    with open(req, "rb") as fin, open(os.path.join(workdir, "err"), "wb") as ferr:
        proc = subprocess.Popen(limited + [cli] + args, stdin=fin, stdout=subprocess.DEVNULL, stderr=ferr, env=env,
                                start_new_session=True)
        stopped = []

        def stop():
            stopped.append(True)
            try:
                os.killpg(proc.pid, signal.SIGKILL)  # the runner and kiv-cli
            except ProcessLookupError:
                pass

        # The limit is on CPU time (a loaded machine stretches the wall
        # clock); the wall clock stops only a run that waits on nothing.
        timer = threading.Timer(5 * timeout, stop)
        timer.start()
        _, status, usage = os.wait4(proc.pid, 0)
        timer.cancel()
        proc.returncode = 0  # reaped here
    wall = time.monotonic() - t0
    with open(os.path.join(workdir, "err"), errors="replace") as f:
        err = f.read(1 << 20)
    cpu, peak_kb = usage.ru_utime + usage.ru_stime, usage.ru_maxrss
    if os.path.exists(measured):
        with open(measured) as f:
            status_text, cpu_text, peak_text = f.read().split()
        status, cpu, peak_kb = int(status_text), float(cpu_text), int(peak_text)
    else:
        stopped.append(True)  # the runner itself was ended
    for path in (gif, req):
        if os.path.exists(path):
            os.remove(path)
    code = os.waitstatus_to_exitcode(status)
    return {"cpu": cpu, "wall": wall, "peak_mb": peak_kb / 1024.0,
            "exit": code, "stopped": bool(stopped), "meter": meter_report(err),
            "message": next((ln for ln in err.splitlines() if not ln.startswith(METER_LINE)), "")[:300]}


def memory_held(meter):
    """Bytes the meter says were held at most, when it reports them."""
    if not meter:
        return None
    for name in ("LiveBytes",):
        if name in meter:
            return meter[name]
    return None


def judge(result, ns, slack, margin):
    """The finding the run makes, or None."""
    meter = result["meter"]
    if result["stopped"] or result["exit"] < 0:
        return "stopped"
    if result["exit"] not in (0, 1, 2):
        return "crash"
    spent = meter.get("spent", 0.0) if meter else 0.0
    if result["cpu"] > ns * 1e-9 * spent + slack:
        return "time"
    held = memory_held(meter)
    mem_limit = (margin * held / 2 ** 20 + 512) if held is not None else 2048
    if result["peak_mb"] > mem_limit or "out of memory" in result["message"]:
        return "memory"
    return None


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    ap.add_argument("--cli", default=os.path.join(root, "build", "cli", "kiv-cli"))
    ap.add_argument("--seconds", type=float, default=600, help="how long to search (wall seconds)")
    ap.add_argument("--jobs", type=int, default=2)
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--first", type=int, default=0, help="the first case to run")
    ap.add_argument("--out", default=os.path.join(root, "build-search", "found"))
    ap.add_argument("--timeout", type=float, default=60, help="a run's own limit of CPU time (seconds)")
    ap.add_argument("--gib", type=float, default=4, help="a run's address space (GiB)")
    ap.add_argument("--ns", type=float, default=2.0, help="nanoseconds of CPU allowed per unit charged")
    ap.add_argument("--slack", type=float, default=1.0, help="seconds of CPU allowed beyond them")
    ap.add_argument("--margin", type=float, default=4.0, help="times the memory the meter held")
    ap.add_argument("--verbose", action="store_true", help="also list the grammar's commonest refusals")
    ap.add_argument("--replay", help="run one kept request (NAME.json) again and print what it measured")
    ap.add_argument("--print", dest="print_case", type=int, help="print case N's request and exit")
    a = ap.parse_args()
    cli = os.path.abspath(a.cli)

    if a.print_case is not None:
        body, args, kind = request(random.Random("%d:%d" % (a.seed, a.print_case)))
        sys.stderr.write("args: %s\nkind: %s\n" % (" ".join(args), kind))
        sys.stdout.write(body)
        return 0
    if a.replay:
        with open(a.replay) as f:
            body = f.read()
        meta_path = a.replay[:-len(".json")] + ".run.json"
        args = json.load(open(meta_path))["args"] if os.path.exists(meta_path) else []
        with tempfile.TemporaryDirectory() as d:
            r = run_one(cli, body, args, a.timeout, a.gib, d)
        print(json.dumps(dict(r, finding=judge(r, a.ns, a.slack, a.margin))))
        return 0

    os.makedirs(a.out, exist_ok=True)
    deadline = time.monotonic() + a.seconds
    lock = threading.Lock()
    state = {"next": a.first, "runs": 0, "refused2": 0, "cpu": 0.0, "kinds": {}, "why": {}}

    def worker():
        try:
            search()
        except Exception:  # a worker's failure must not pass unseen
            import traceback
            traceback.print_exc()
            os._exit(3)

    def search():
        with tempfile.TemporaryDirectory() as d:
            while time.monotonic() < deadline:
                with lock:
                    i = state["next"]
                    state["next"] += 1
                rng = random.Random("%d:%d" % (a.seed, i))
                body, args, kind = request(rng)
                r = run_one(cli, body, args, a.timeout, a.gib, d)
                finding = judge(r, a.ns, a.slack, a.margin)
                with lock:
                    state["runs"] += 1
                    state["cpu"] += r["cpu"]
                    if r["exit"] == 2:
                        state["refused2"] += 1
                        why = r["message"][:90]
                        state["why"][why] = state["why"].get(why, 0) + 1
                    if not finding:
                        continue
                    name = "s%d-%06d-%s" % (a.seed, i, finding)
                    with open(os.path.join(a.out, name + ".json"), "w") as f:
                        f.write(body)
                    with open(os.path.join(a.out, name + ".run.json"), "w") as f:
                        json.dump(dict(r, args=args, kind=kind, finding=finding, seed=a.seed, case=i), f, indent=1)
                    spent = r["meter"].get("spent", 0) if r["meter"] else 0
                    top = ""
                    if r["meter"]:
                        counted = {k: v for k, v in r["meter"].items()
                                   if k not in ("allowance", "spent", "memory_allowance", "LiveBytes") and v}
                        top = " ".join("%s=%.3g" % kv for kv in sorted(counted.items(), key=lambda kv: -kv[1])[:3])
                    print("found %-7s %s: %.1f s CPU, %.3g units, %.0f MB, exit %d, %.1f MB request; %s [%s] %s" % (
                        finding, name, r["cpu"], spent, r["peak_mb"], r["exit"], len(body) / 1e6, kind, top,
                        r["message"][:120]), flush=True)
                    state["kinds"].setdefault(finding + " " + kind, []).append(name)

    with ThreadPoolExecutor(max_workers=a.jobs) as pool:
        for _ in range(a.jobs):
            pool.submit(worker)
    runs = max(1, state["runs"])
    print("cost search: seed %d, cases %d-%d, %d runs, %.0f s of CPU in them, %d findings of %d kinds, "
          "%.0f%% refused by the grammar" % (a.seed, a.first, state["next"] - 1, state["runs"], state["cpu"],
                                             sum(len(v) for v in state["kinds"].values()), len(state["kinds"]),
                                             100.0 * state["refused2"] / runs))
    for kind, names in sorted(state["kinds"].items()):
        print("  %3d  %s  (%s)" % (len(names), kind, names[0]))
    if a.verbose:
        for why, n in sorted(state["why"].items(), key=lambda kv: -kv[1])[:15]:
            print("  refused %3d  %s" % (n, why))
    return 0


if __name__ == "__main__":
    signal.signal(signal.SIGINT, signal.SIG_DFL)
    sys.exit(main())
