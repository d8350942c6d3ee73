#!/usr/bin/env python3
"""Writes the gallery's requests whose tables are generated rather than typed:
each from its own fixed seed, so the files (and the pictures made from them)
are the same on every machine. Run from anywhere: python3 scripts/make-examples.py
"""
import json
import math
import os
import random

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "examples")


def write(name, request):
    path = os.path.join(ROOT, name + ".json")
    with open(path, "w") as f:
        json.dump(request, f, separators=(",", ":"))
        f.write("\n")
    print("wrote", os.path.relpath(path))


def r2(v):
    return round(v, 2)


def clusters():
    rng = random.Random(11)
    centres = {"Alder": (2.0, 3.0), "Birch": (5.5, 6.5), "Cedar": (8.0, 2.5)}
    x, y, size, kind = [], [], [], []
    for name, (cx, cy) in centres.items():
        for _ in range(80):
            x.append(r2(rng.gauss(cx, 1.0)))
            y.append(r2(rng.gauss(cy, 1.1)))
            size.append(r2(rng.uniform(5, 40)))
            kind.append(name)
    write("scatter_groups", {
        "spec": {
            "data": "trees",
            "title": "Tree plots by species",
            "layers": [{"mark": "point", "encodings": {
                "x": {"field": "east"}, "y": {"field": "north"},
                "color": {"field": "species"}, "size": {"field": "girth"}}}],
            "x_axis": {"label": "East (km)"},
            "y_axis": {"label": "North (km)"}},
        "data": {"trees": {"floats": {"east": x, "north": y, "girth": size},
                           "strings": {"species": kind}}}})


def histogram():
    rng = random.Random(23)
    heights = [r2(rng.gauss(171, 8)) for _ in range(600)]
    write("histogram", {
        "spec": {
            "data": "people",
            "title": "Heights of 600 adults",
            "layers": [{"mark": "bar", "transforms": ["bin"], "encodings": {"x": {"field": "height"}}}],
            "x_axis": {"label": "Height (cm)"}},
        "data": {"people": {"floats": {"height": heights}}}})


def facets():
    rng = random.Random(37)
    hours, sales, shop = [], [], []
    for name, slope in (("Harbour", 1.8), ("Market", 3.1), ("Station", 0.9)):
        for _ in range(40):
            h = rng.uniform(0, 12)
            hours.append(r2(h))
            sales.append(r2(20 + slope * h + rng.gauss(0, 3)))
            shop.append(name)
    write("facets", {
        "spec": {
            "data": "shops",
            "title": "Sales through the day, by shop",
            "facet": {"col": "shop"},
            "layers": [{"mark": "point", "encodings": {"x": {"field": "hour"}, "y": {"field": "sales"}}}]},
        "data": {"shops": {"floats": {"hour": hours, "sales": sales}, "strings": {"shop": shop}}}})


def animated():
    rng = random.Random(41)
    year, gdp, life, country = [], [], [], []
    start = {"Avalon": (1500, 52), "Borduria": (4000, 61), "Carpania": (9000, 68), "Dorne": (20000, 73)}
    for name, (g, l) in start.items():
        for k, y in enumerate(range(1990, 2021, 5)):
            year.append(float(y))
            gdp.append(round(g * math.exp(0.12 * k + rng.gauss(0, 0.05))))
            life.append(r2(l + 1.3 * k + rng.gauss(0, 0.4)))
            country.append(name)
    write("income_animated", {
        "spec": {
            "data": "nations",
            "title": "Income and life expectancy, 1990-2020",
            "layers": [{"mark": "point", "encodings": {
                "x": {"field": "gdp", "scale": "log"}, "y": {"field": "life"},
                "color": {"field": "country"}, "play": {"field": "year"}}}],
            "x_axis": {"label": "GDP per person"},
            "y_axis": {"label": "Life expectancy"}},
        "data": {"nations": {"floats": {"year": year, "gdp": gdp, "life": life},
                             "strings": {"country": country}}}})


def scatter_3d():
    rng = random.Random(53)
    x, y, z, kind = [], [], [], []
    for name, (cx, cy, cz) in (("Alder", (2, 3, 4)), ("Birch", (6, 6, 8)), ("Cedar", (8, 2, 3))):
        for _ in range(40):
            x.append(r2(rng.gauss(cx, 0.9)))
            y.append(r2(rng.gauss(cy, 0.9)))
            z.append(r2(rng.gauss(cz, 1.0)))
            kind.append(name)
    write("scatter_3d", {
        "spec": {
            "data": "trees",
            "title": "Tree plots in space",
            "coord": {"space": {}},
            "layers": [{"mark": "point", "encodings": {
                "x": {"field": "east"}, "y": {"field": "north"}, "z": {"field": "height"},
                "color": {"field": "species"}}}]},
        "data": {"trees": {"floats": {"east": x, "north": y, "height": z},
                           "strings": {"species": kind}}}})


def surface():
    x, y, h = [], [], []
    for j in range(13):
        for i in range(13):
            u = -3 + 0.5 * i
            v = -3 + 0.5 * j
            x.append(u)
            y.append(v)
            h.append(r2(3 * math.sin(u) * math.cos(v)))
    write("surface", {
        "spec": {
            "data": "field",
            "title": "A height field",
            "coord": {"space": {"turn": 35, "tilt": 30}},
            "layers": [{"mark": "surface", "encodings": {
                "x": {"field": "x"}, "y": {"field": "y"}, "z": {"field": "height"},
                "color": {"field": "height"}}}]},
        "data": {"field": {"floats": {"x": x, "y": y, "height": h}}}})


def geyser():
    # Two clumps of eruptions: waiting time against eruption length, drawn
    # as a heat map of 2-D bins, as hexagonal bins and as density contours.
    rng = random.Random(7)
    wait, length = [], []
    for i in range(240):
        if i % 3 == 0:
            w, e = rng.gauss(62, 6), rng.gauss(3.2, 0.5)
        else:
            w, e = rng.gauss(80, 5), rng.gauss(4.4, 0.4)
        wait.append(round(w, 1))
        length.append(r2(e))
    data = {"geyser": {"floats": {"wait": wait, "eruption": length}}}
    encodings = {"x": {"field": "wait"}, "y": {"field": "eruption"}}
    for name, title, layer in [
            ("heatmap_bins", "Eruptions by waiting time and length",
             {"mark": "zone", "transforms": ["bin"], "bin": {"bins": 12}}),
            ("hexagons", "Eruptions in hexagonal bins",
             {"mark": "zone", "transforms": ["bin"], "bin": {"bins": 14, "tiling": "hex"}}),
            ("density_contours", "Density of eruptions",
             {"mark": "zone", "transforms": ["density"], "density": {"levels": 6}})]:
        write(name, {
            "spec": {
                "data": "geyser",
                "title": title,
                "layers": [dict(layer, encodings=encodings)],
                "x_axis": {"label": "Waiting time (min)"},
                "y_axis": {"label": "Eruption (min)"}},
            "data": data})


def partition():
    # Household spending by category and item, as an icicle weighed by amount.
    # Coloured by category, so that the top level's blocks stand apart and
    # each item takes its category's colour; every block carries its name, so
    # no legend is needed, in type small enough for the narrowest items.
    rng = random.Random(61)
    items = {"Home": ["Rent", "Energy", "Repairs"], "Food": ["Groceries", "Eating out"],
             "Travel": ["Fares", "Car", "Holidays"], "Other": ["Health", "Gifts"]}
    group, item, amount = [], [], []
    for g, names in items.items():
        for name in names:
            group.append(g)
            item.append(name)
            amount.append(round(rng.uniform(40, 900)))
    levels = {"levels": ["category", "item"]}
    write("partition", {
        "spec": {
            "data": "spending",
            "title": "Monthly spending by category and item",
            "layers": [{"mark": "zone", "transforms": ["partition"], "partition": levels,
                        "encodings": {"x": {"field": "amount"}, "color": {"field": "category", "legend": False}},
                        "style": {"border_color": "white", "border_size": 2}},
                       {"mark": "text", "transforms": ["partition"], "partition": levels,
                        "encodings": {"x": {"field": "amount"}, "label": {"field": "name"}},
                        "style": {"size": 9}}]},
        "data": {"spending": {"floats": {"amount": amount},
                              "strings": {"category": group, "item": item}}}})


def smooth_band():
    # Noisy daily readings of two sensors with a smoothed band per sensor.
    rng = random.Random(67)
    day, reading, sensor = [], [], []
    for name, phase in (("North", 0.0), ("South", 1.3)):
        for d in range(60):
            day.append(float(d))
            reading.append(r2(10 + 4 * math.sin(d / 9 + phase) + rng.gauss(0, 1.2)))
            sensor.append(name)
    write("smooth_band", {
        "spec": {
            "data": "sensors",
            "title": "Readings with a smoothed band",
            "channels": {"x": {"field": "day"}, "y": {"field": "reading"}, "color": {"field": "sensor"}},
            "layers": [{"mark": "point"},
                       {"mark": "ribbon", "transforms": ["smooth_band"]}]},
        "data": {"sensors": {"floats": {"day": day, "reading": reading},
                             "strings": {"sensor": sensor}}}})


if __name__ == "__main__":
    clusters()
    histogram()
    facets()
    animated()
    scatter_3d()
    surface()
    geyser()
    partition()
    smooth_band()
