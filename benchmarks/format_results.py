#!/usr/bin/env python3
"""Writes RESULTS.md (to standard output) from runs of sets_benchmark, one for each instruction
path: the first on the processor's best path with every row, the others (the AVX2 path, the
portable path) with the library's rows and the memory's.

    format_results.py [--cache CMakeCache.txt] [--notes notes.md] best.json [other.json ...]

Benchmark names are routine/size/pattern/implementation, as sets_benchmark.cpp registers them;
each run's context names its path ("instructions").
"""
import argparse
import json
import os
import platform
import re
import subprocess
import sys
from datetime import datetime, timezone

ROUTINES = ["cardOmnium", "OmniumDifference", "OmniumSum", "OmniumInterSection", "OmniumsEqual",
            "copyOmnium", "emptyOmnium", "OmniumMembersText", "OmniumToConstructor"]
ALGEBRA = ["OmniumSum", "OmniumInterSection", "OmniumDifference"]
SIZES = ["1KiB", "1MiB", "256MiB"]
PATTERNS = ["dense", "sparse", "runs", "longruns"]
# The memory limit that each routine is set against: the bytes of one set written or copied.
MEMORY_PEER = {"emptyOmnium": "memset"}
# The processor's features that choose a path, as /proc/cpuinfo names them.
FEATURES = ["popcnt", "bmi1", "avx2", "avx512f", "avx512bw", "avx512vl", "avx512_vpopcntdq"]

PEER_JOB = {
    "cardOmnium": "`a.count()`",
    "OmniumDifference": "`r = a; r -= b` (r already sized)",
    "OmniumSum": "`r = a; r |= b` (r already sized)",
    "OmniumInterSection": "`r = a; r &= b` (r already sized)",
    "OmniumsEqual": "`a == c`, c a copy of a (every byte compared)",
    "copyOmnium": "`r = a` (same size: a copy into r's own blocks)",
    "emptyOmnium": "`r.reset()`",
    "OmniumMembersText": "find_first/find_next, each number by std::to_chars, widened and "
                         "appended to a std::u16string with \", \" between (the plain loop)",
    "OmniumToConstructor": "find_first/find_next, runs collapsed to first..last, numbers by "
                           "std::to_chars into a std::u16string (the plain loop)",
}
OUR_JOB = {
    "cardOmnium": "`cardOmnium(A)`",
    "OmniumDifference": "`OmniumDifference(A, B, R)`, R already of A's length",
    "OmniumSum": "`OmniumSum(A, B, R)`, R of the same length",
    "OmniumInterSection": "`OmniumInterSection(A, B, R)`, R of the same length",
    "OmniumsEqual": "`OmniumsEqual(A, C)`, C a copy of A",
    "copyOmnium": "`copyOmnium(R, A)`, same lengths",
    "emptyOmnium": "`emptyOmnium(R)`",
    "OmniumMembersText": "`OmniumMembersText(A, text)`, text reused from call to call",
    "OmniumToConstructor": "`OmniumToConstructor(A, text)`, text reused from call to call",
}

UNITS = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}


class Run:
    """One run of the benchmark: its path, context and median CPU times."""

    def __init__(self, path):
        with open(path) as f:
            data = json.load(f)
        self.context = data.get("context", {})
        self.path = self.context.get("instructions", "?")
        self.medians, self.errors = {}, {}
        self.repetitions = max((b.get("repetitions", 1) for b in data["benchmarks"]), default=1)
        for b in data["benchmarks"]:
            name = b.get("run_name", b["name"])
            if b.get("error_occurred"):
                self.errors[name] = b.get("error_message", "error")
            elif b.get("run_type") == "aggregate" and b.get("aggregate_name") == "median":
                self.medians[name] = b["cpu_time"] * UNITS[b["time_unit"]]

    def get(self, *parts):
        return self.medians.get("/".join(parts))

    def ours(self, routine, size, pattern):
        return self.get(routine, size, pattern, "ours")

    def memory(self, size, routine="cardOmnium"):
        return self.get("memory", size, "any", MEMORY_PEER.get(routine, "memcpy"))


def duration(seconds):
    if seconds is None:
        return "–"
    for unit, scale in (("s", 1.0), ("ms", 1e-3), ("µs", 1e-6)):
        if seconds >= scale:
            return f"{seconds / scale:.3g} {unit}"
    return f"{seconds / 1e-9:.3g} ns"


def ratio(ours, other):
    if ours is None or other is None:
        return None
    return ours / other


def show(r):
    if r is None:
        return "–"
    if r < 0.1:
        return f"1/{1 / r:,.0f}"
    return f"{r:.2f}"


def cpu_flags():
    try:
        with open("/proc/cpuinfo") as f:
            for line in f:
                if line.startswith("flags"):
                    return set(line.split(":", 1)[1].split())
    except OSError:
        pass
    return set()


def system_caches():
    """The caches as the C library reports them, where the benchmark found none."""
    try:
        out = subprocess.run(["getconf", "-a"], capture_output=True, text=True).stdout
    except OSError:
        return ""
    sizes = {level + kind: size for level, kind, size in
             re.findall(r"^LEVEL(\d)_(\w?)CACHE_SIZE\s+(\d+)$", out, re.M)}
    names = [("1D", "L1 data"), ("1I", "L1 instruction"), ("2", "L2"), ("3", "L3")]
    found = [f"{name} {int(sizes[key]) // 1024} KiB" for key, name in names
             if int(sizes.get(key, 0)) > 0]
    return ", ".join(found) + (" (as the C library reports them)" if found else "")


def machine(runs, cache_path):
    context = runs[0].context
    model = platform.processor() or platform.machine()
    ids = {}
    try:
        with open("/proc/cpuinfo") as f:
            for line in f:
                key, _, value = line.partition(":")
                key = key.strip()
                if key in ("model name", "cpu family", "model", "stepping") and key not in ids:
                    ids[key] = value.strip()
    except OSError:
        pass
    model = ids.get("model name", model)
    # A model name without a number (as some virtual machines give it) says little alone.
    if "cpu family" in ids:
        model += f" (family {ids['cpu family']}, model {ids.get('model', '?')}, stepping " \
                 f"{ids.get('stepping', '?')})"
    memory = "?"
    try:
        with open("/proc/meminfo") as f:
            for line in f:
                if line.startswith("MemTotal:"):
                    memory = f"{int(line.split()[1]) / 1024 / 1024:.1f} GiB"
    except OSError:
        pass
    caches = ", ".join(
        f"L{c['level']} {c['type'].lower()} {c['size'] // 1024} KiB"
        + (f" (x{context['num_cpus'] // c['num_sharing']})" if c.get("num_sharing") else "")
        for c in context.get("caches", []))
    if not caches:
        caches = system_caches()
    flags = cpu_flags()
    has = [f for f in FEATURES if f in flags]
    lacks = [f for f in FEATURES if f not in flags]
    compiler, release = "?", ""
    try:
        with open(cache_path) as f:
            cache = f.read()
        path = re.search(r"^CMAKE_CXX_COMPILER:\w+=(.*)$", cache, re.M)
        found = re.search(r"^CMAKE_CXX_FLAGS_RELEASE:\w+=(.*)$", cache, re.M)
        if path:
            version = subprocess.run([path.group(1), "--version"], capture_output=True,
                                     text=True).stdout.splitlines()
            compiler = version[0] if version else path.group(1)
        if found:
            release = found.group(1)
    except (OSError, TypeError):
        pass
    load_avg = context.get("load_avg") or []
    lines = [
        f"- CPU: {model}, {context.get('num_cpus', os.cpu_count())} cores at "
        f"{context.get('mhz_per_cpu', '?')} MHz; {caches}",
        "- Its features that choose a path: " + (", ".join(has) or "none")
        + ("; it lacks " + ", ".join(lacks) if lacks else ""),
        "- Paths measured: " + ", ".join(
            f"**{run.path}**" + (" (the processor's best, every row)" if i == 0 else
                                 " (the library's rows, `OMNIUMS_INSTRUCTIONS=" + run.path + "`)")
            for i, run in enumerate(runs)),
        f"- Memory: {memory}",
        f"- Compiler: {compiler}; Release flags `{release}`; the library is built for the "
        "processor's baseline and picks its kernels at run time; the benchmark itself (the boost "
        "peers, whose `count()` uses the compiler's popcount) gets `-mpopcnt` on x86-64",
        f"- Date of the run: {context.get('date', datetime.now(timezone.utc).isoformat())}"
        + (f"; load average at the start: {', '.join(f'{x:.2f}' for x in load_avg)}"
           if load_avg else ""),
    ]
    try:
        version = subprocess.run(["dpkg-query", "-W", "-f=${Version}", "libbenchmark-dev"],
                                 capture_output=True, text=True).stdout or "?"
    except OSError:
        version = "?"
    lines.append(f"- Google Benchmark {version} (the Debian package reports itself built as "
                 f"{context.get('library_build_type', '?')}: that concerns its own bookkeeping "
                 f"around the timed loops, not the code timed); "
                 f"{platform.system()} {platform.release()}")
    return lines


def worst(values):
    """The largest of (ratio, case) pairs whose ratio is known, or None."""
    known = [v for v in values if v[0] is not None]
    return max(known, key=lambda v: v[0]) if known else None


def goals(runs):
    """Rows of (goal, routine, limit, {path: (ratio, case)}) for the goals of the paths."""
    rows = []

    def memory_goal(routines, size, limit, label):
        for routine in routines:
            per_path = {}
            for run in runs:
                per_path[run.path] = worst(
                    (ratio(run.ours(routine, size, p), run.memory(size, routine)), p)
                    for p in PATTERNS)
            rows.append((f"{label}, {size}", routine, limit, per_path))

    memory_goal(["cardOmnium"], "1MiB", 0.6, f"≤ 0.6 × memcpy")
    memory_goal(ALGEBRA, "1MiB", 2.0, f"≤ 2.0 × memcpy")
    memory_goal(["cardOmnium"], "256MiB", 0.8, f"≤ 0.8 × memcpy")
    memory_goal(ALGEBRA, "256MiB", 1.8, f"≤ 1.8 × memcpy")
    texts = [("OmniumMembersText", "sparse"), ("OmniumToConstructor", "sparse"),
             ("OmniumToConstructor", "runs"), ("OmniumToConstructor", "longruns")]
    for size, limit in (("1MiB", 4.0), ("256MiB", 3.0)):
        for routine, pattern in texts:
            per_path = {}
            for run in runs:
                r = ratio(run.ours(routine, size, pattern), run.ours("cardOmnium", size, pattern))
                per_path[run.path] = (r, pattern) if r is not None else None
            rows.append((f"≤ {limit:g} × cardOmnium of the set, {size}", routine, limit, per_path))
    per_path = {}
    for run in runs:
        r = ratio(run.ours("OmniumMembersText", "1MiB", "dense"),
                  runs[0].get("OmniumMembersText", "1MiB", "dense", "boost"))
        per_path[run.path] = (r, "dense") if r is not None else None
    rows.append(("≤ 0.25 × the plain loop, 1MiB", "OmniumMembersText", 0.25, per_path))
    return rows


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--cache")
    parser.add_argument("--notes")
    parser.add_argument("runs", nargs="+")
    args = parser.parse_args()
    runs = [Run(path) for path in args.runs]
    best = runs[0]
    # The goals hold on the best path and on AVX2; the portable path is there to be seen.
    judged = [run.path for run in runs if run.path in (best.path, "avx2")]

    out = ["# Speed of the set library", ""]
    out.append("Written by `benchmarks/run.sh` from one run of `sets_benchmark` for each "
               f"instruction path (Google Benchmark, {best.repetitions} repetitions of each). "
               "Every time is the **median CPU time** of one call; the machine is shared, and CPU "
               "time leaves out the time spent waiting for a core. Ratios are ours / theirs: "
               "below 1 is faster than the peer. A ratio to memcpy or to cardOmnium is taken "
               "within the run of its path.")
    out.append("")
    out.append("## Machine")
    out.append("")
    out += machine(runs, args.cache)
    out.append("")

    out.append("## Goals")
    out.append("")
    out.append(f"Judged on {' and '.join(judged)}"
               + ("; the portable path for information." if "portable" in
                  [r.path for r in runs] and "portable" not in judged else "."))
    out.append("")
    out.append("| goal | routine | " + " | ".join(f"{run.path} (worst case)" for run in runs)
               + " | met |")
    out.append("|---|---|" + "---|" * len(runs) + "---|")
    missed = []
    for goal, routine, limit, per_path in goals(runs):
        cells, ok, seen = [], True, False
        for run in runs:
            value = per_path.get(run.path)
            cells.append(f"{show(value[0])} ({value[1]})" if value else "–")
            if run.path in judged and value:
                seen = True
                ok = ok and value[0] <= limit
        if not ok:
            missed.append(f"{routine}, {goal}")
        out.append(f"| {goal} | {routine} | " + " | ".join(cells)
                   + f" | {('yes' if ok else '**no**') if seen else '–'} |")
    out.append("")
    if missed:
        out.append(f"Missed: {len(missed)} (see the notes at the end).")
        out.append("")
    for run in runs:
        if run.errors:
            out.append(f"Benchmarks that stopped with an error ({run.path}):")
            out += [f"- `{name}`: {message}" for name, message in sorted(run.errors.items())]
            out.append("")

    out.append("## What each row does")
    out.append("")
    out.append("All sides work on the same bits: the library's `TarrSet` (bytes) and "
               "`boost::dynamic_bitset<std::uint64_t>` built from the same bytes. A, B are "
               "independent sets of one pattern, C a copy of A, R a result set of the same size; "
               "results are compared with the library's before the peer is timed.")
    out.append("")
    out.append("- Sizes: 1KiB = 1,024 bytes, 1MiB = 1,048,576 bytes, 256MiB = 268,435,455 bytes "
               "(one byte short of 256 MiB: cardOmnium and the texts refuse 268,435,456 bytes with "
               "OverflowError).")
    out.append("- Patterns: dense = every bit a coin toss (half the bits); sparse = one member "
               "in 1,000 (random gaps of 1 to 1,999); runs = runs of 64 to 511 members with gaps "
               "of 8,192 to 49,151 (about one member in 100); longruns = runs of 1,000 members "
               "with gaps of 1,000.")
    out.append("- At 256 MiB the texts of the dense set (a member list of ~25 GB) and the member "
               "list of longruns (~24 GB) are not measured.")
    out.append("- memcpy / memset: of one set's bytes, the speed limit of the memory. The algebra "
               "reads two sets and writes a third.")
    out.append("- reference: the step-by-step model of `tests/support/reference.cpp` (one "
               "membership test per number), 1KiB and 1MiB only.")
    out.append("")
    out.append("| routine | ours | boost::dynamic_bitset |")
    out.append("|---|---|---|")
    for routine in ROUTINES:
        out.append(f"| {routine} | {OUR_JOB[routine]} | {PEER_JOB[routine]} |")
    out.append("")

    out.append("## Results per routine")
    for routine in ROUTINES:
        peer = MEMORY_PEER.get(routine, "memcpy")
        text = routine in ("OmniumMembersText", "OmniumToConstructor")
        out.append("")
        out.append(f"### {routine}")
        out.append("")
        head = ["size", "pattern"] + [run.path for run in runs] + ["boost", f"{best.path}/boost",
                                                                    "reference",
                                                                    f"{best.path}/reference"]
        head += [f"{run.path}/cardOmnium" if text else f"{run.path}/{peer}" for run in runs]
        out.append("| " + " | ".join(head) + " |")
        out.append("|" + "---|" * len(head))
        for size in SIZES:
            for pattern in PATTERNS:
                if best.ours(routine, size, pattern) is None:
                    continue
                boost = best.get(routine, size, pattern, "boost")
                ref = best.get(routine, size, pattern, "reference")
                row = [size, pattern] + [duration(run.ours(routine, size, pattern)) for run in runs]
                row += [duration(boost), show(ratio(best.ours(routine, size, pattern), boost)),
                        duration(ref), show(ratio(best.ours(routine, size, pattern), ref))]
                for run in runs:
                    base = (run.ours("cardOmnium", size, pattern) if text
                            else run.memory(size, routine))
                    row.append(show(ratio(run.ours(routine, size, pattern), base)))
                out.append("| " + " | ".join(row) + " |")

    out.append("")
    out.append("### OmniumConstructor")
    out.append("")
    out.append("kept: the caller passes the same result set from call to call; fresh: an empty "
               "set each call, as the window's sandbox does (the call then allocates the set and "
               "the kernel supplies and zeroes its pages). memset: one memset of 268,435,456 "
               "bytes already in memory; new+memset: the same into freshly allocated memory, "
               "released again. The reference model is left out for the range (2^31 single "
               "insertions and a member-by-member union: minutes).")
    out.append("")
    texts = {"number": "\"2147483647\"", "range": "\"[0..2147483647]\"",
             "list": "255-character list (largest number 67288)"}
    memset = best.get("memory", "256MiB+1", "any", "memset")
    fresh_memset = best.get("memory", "256MiB+1", "any", "new_memset")
    out.append("| text | result | " + " | ".join(run.path for run in runs)
               + " | reference | memory peer | ours/peer |")
    out.append("|---|---|" + "---|" * len(runs) + "---|---|---|")
    for case, label in texts.items():
        for mode, peer, peer_name in (("reused", memset, "memset"),
                                      ("fresh", fresh_memset, "new+memset")):
            ours = best.get("OmniumConstructor", case, mode, "ours")
            if ours is None:
                continue
            ref = best.get("OmniumConstructor", case, mode, "reference")
            big = case != "list"
            out.append(f"| {label} | {'kept' if mode == 'reused' else 'fresh'} | "
                       + " | ".join(duration(run.get("OmniumConstructor", case, mode, "ours"))
                                    for run in runs)
                       + f" | {duration(ref)} | "
                       + (f"{peer_name} {duration(peer)} | {show(ratio(ours, peer))} |"
                          if big else "– | – |"))
    ones = best.get("memory", "256MiB+1", "any", "memset_ones")
    if ones is not None:
        out.append("")
        out.append(f"One memset of the same 268,435,456 bytes with 0xFF instead of 0 (the bytes "
                   f"of the full range): {duration(ones)}; \"[0..2147483647]\" kept / that: "
                   f"{show(ratio(best.get('OmniumConstructor', 'range', 'reused', 'ours'), ones))}.")
    out.append("")
    out.append("Memory rows (" + best.path + "'s run): " + ", ".join(
        f"{size} memset {duration(best.get('memory', size, 'any', 'memset'))}, "
        f"memcpy {duration(best.get('memory', size, 'any', 'memcpy'))}" for size in SIZES) + ".")
    out.append("")

    if args.notes and os.path.exists(args.notes):
        with open(args.notes) as f:
            out.append(f.read().rstrip())
        out.append("")
    sys.stdout.write("\n".join(out))


if __name__ == "__main__":
    main()
