#!/usr/bin/env python3
"""Prints 400 distinct search targets on a catalogue exported as CSV, one a
line: 200 dimension searches (d, D, B), up to 100 by bore alone, and the rest
by a designation's first two to four characters, each set spread over its
sorted values.

    bench/search-mix.py CATALOGUE.csv
"""
import csv
import sys
import urllib.parse

Count = 400


def search(model="", d=0, D=0, B=0):
    return ("/Parvik.html?T=Search&BrandID=All&TypeID=All&ModelType=1&Model=%s"
            "&InnerDia=%s&OuterDia=%s&Thickness=%s"
            % (urllib.parse.quote(model, safe=""), d, D, B))


def spread(items, count):
    items = sorted(items)
    count = min(count, len(items))
    return [items[i * len(items) // count] for i in range(count)]


rows = list(csv.DictReader(open(sys.argv[1], encoding="utf-8")))
targets = [search(d=d, D=D, B=B) for d, D, B in
           spread({(r["bore"], r["outside_diameter"], r["width"]) for r in rows}, 200)]
targets += [search(d=d) for d in spread({r["bore"] for r in rows}, 100)]
prefixes = {r["designation"][:n] for r in rows for n in (2, 3, 4) if len(r["designation"]) > n}
targets += [search(model=p) for p in spread(prefixes, Count - len(targets))]
if len(set(targets)) != Count:
    sys.exit("search-mix: %d distinct targets, not %d" % (len(set(targets)), Count))
print("\n".join(targets))
