#!/usr/bin/env python3
"""One table of every ratio counter of the benchmark results, with its goal where one is set and whether it is met.

Usage: ratio_table.py goals.tsv results/bench_X.json ...  (each JSON file written by --benchmark_out of bench_X)
"""
import json
import os
import re
import sys


def read_goals(path):
    goals = []
    with open(path, encoding="utf-8") as f:
        for line in f:
            if not line.strip() or line.startswith("#"):
                continue
            binary, pattern, counter, goal = line.rstrip("\n").split("\t")
            op, value = goal.split()
            goals.append((binary, re.compile(pattern), counter, op, float(value)))
    return goals


def is_ratio(counter):
    """A ratio counter names its two sides: reference/ours, or two of our own ways (simple/painted)."""
    return "/" in counter


def read_runs(path):
    """The counters of each benchmark of one result file, in order: name -> {counter: [values]}."""
    with open(path, encoding="utf-8") as f:
        data = json.load(f)
    runs = {}
    for b in data.get("benchmarks", []):
        if b.get("run_type") == "aggregate" or b.get("error_occurred"):
            continue
        name = b.get("run_name", b["name"])
        label = b.get("label", "")
        key = (name + " " + label).strip()
        counters = runs.setdefault(key, {})
        for counter, value in b.items():
            if isinstance(value, (int, float)) and (is_ratio(counter) or counter in ("frame_ms",
                                                                                     "trimmed_held_over_records",
                                                                                     "store_held_over_records",
                                                                                     "first_frame_ms", "rss_mb")):
                counters.setdefault(counter, []).append(float(value))
    return runs


def main():
    goals = read_goals(sys.argv[1])
    rows = []
    for path in sys.argv[2:]:
        binary = os.path.splitext(os.path.basename(path))[0]
        for key, counters in read_runs(path).items():
            for counter, values in counters.items():
                values.sort()
                median = values[len(values) // 2]
                shown = f"{values[0]:.3g}" if len(values) == 1 else f"{values[0]:.3g}-{values[-1]:.3g}"
                goal, met = "", ""
                for g_binary, pattern, g_counter, op, value in goals:
                    if g_binary == binary and g_counter == counter and pattern.search(key):
                        goal = f"{op} {value:g}"
                        met = "met" if (median >= value if op == ">=" else median <= value) else "NOT MET"
                        break
                if is_ratio(counter) or goal:
                    rows.append((binary.removeprefix("bench_"), key, counter, shown, goal, met))
    headers = ("binary", "benchmark", "counter", "value", "goal", "")
    widths = [max(len(str(r[i])) for r in rows + [headers]) for i in range(len(headers))]
    for row in [headers] + rows:
        print("  ".join(str(c).ljust(w) for c, w in zip(row, widths)).rstrip())
    unmet = sum(1 for r in rows if r[5] == "NOT MET")
    print(f"{len(rows)} counters, {sum(1 for r in rows if r[4])} with a goal, {unmet} not met")


if __name__ == "__main__":
    main()
