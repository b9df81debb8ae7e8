#!/usr/bin/env python3
"""Writes RESULTS.md (to standard output) from one run of sets_benchmark.

Arguments: the benchmark's JSON output, the build's CMakeCache.txt, and a Markdown file of
notes that is appended as it stands (it may be missing).
Benchmark names are routine/size/pattern/implementation, as sets_benchmark.cpp registers them.
"""
import json
import os
import platform
import re
import subprocess
import sys
from datetime import datetime, timezone

ROUTINES = ["cardOmnium", "OmniumDifference", "OmniumSum", "OmniumInterSection", "OmniumsEqual",
            "copyOmnium", "emptyOmnium", "OmniumMembersText", "OmniumToConstructor"]
SIZES = ["1KiB", "1MiB", "256MiB"]
PATTERNS = ["dense", "sparse", "runs"]
# The memory limit that each routine is set against: the bytes of one set written or copied.
MEMORY_PEER = {"emptyOmnium": "memset"}
# The largest ratio ours / boost that each routine aims at, at 1 MiB and 256 MiB: the texts at
# half the plain bit-scan loop, the rest at most a quarter slower than boost.
BOOST_GOAL = {"OmniumMembersText": 0.5, "OmniumToConstructor": 0.5}
DEFAULT_BOOST_GOAL = 1.25

PEER_JOB = {
    "cardOmnium": "`a.count()`",
    "OmniumDifference": "`r = a; r -= b` (r already sized); in place: `r -= b`",
    "OmniumSum": "`r = a; r |= b` (r already sized); in place: `r |= b`",
    "OmniumInterSection": "`r = a; r &= b` (r already sized); in place: `r &= b`",
    "OmniumsEqual": "`a == c`, c a copy of a (every byte compared)",
    "copyOmnium": "`r = a` (same size: a copy into r's own blocks)",
    "emptyOmnium": "`r.reset()`",
    "OmniumMembersText": "find_first/find_next, each number by std::to_chars, widened and "
                         "appended to a std::u16string with \", \" between",
    "OmniumToConstructor": "find_first/find_next, runs collapsed to first..last, numbers by "
                           "std::to_chars into a std::u16string",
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


def load(path):
    with open(path) as f:
        data = json.load(f)
    medians, errors = {}, {}
    repetitions = max((b.get("repetitions", 1) for b in data["benchmarks"]), default=1)
    for b in data["benchmarks"]:
        name = b.get("run_name", b["name"])
        if b.get("error_occurred"):
            errors[name] = b.get("error_message", "error")
            continue
        if b.get("run_type") == "aggregate" and b.get("aggregate_name") == "median":
            medians[name] = b["cpu_time"] * UNITS[b["time_unit"]]
    return data.get("context", {}), medians, errors, repetitions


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


def show_ratio(r):
    if r is None:
        return "–"
    if r < 0.1:
        return f"1/{1 / r:,.0f}"
    return f"{r:.2f}"


def machine(context, cache_path):
    lines = []
    model = platform.processor() or platform.machine()
    try:
        with open("/proc/cpuinfo") as f:
            for line in f:
                if line.startswith("model name"):
                    model = line.split(":", 1)[1].strip()
                    break
    except OSError:
        pass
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
    compiler, flags = "?", ""
    try:
        with open(cache_path) as f:
            cache = f.read()
        path = re.search(r"^CMAKE_CXX_COMPILER:\w+=(.*)$", cache, re.M)
        release = re.search(r"^CMAKE_CXX_FLAGS_RELEASE:\w+=(.*)$", cache, re.M)
        if path:
            version = subprocess.run([path.group(1), "--version"], capture_output=True,
                                     text=True).stdout.splitlines()
            compiler = version[0] if version else path.group(1)
        if release:
            flags = release.group(1)
    except OSError:
        pass
    load_avg = context.get("load_avg") or []
    lines.append(f"- CPU: {model}, {context.get('num_cpus', os.cpu_count())} cores"
                 f" at {context.get('mhz_per_cpu', '?')} MHz; {caches}")
    lines.append(f"- Memory: {memory}")
    popcnt = platform.machine() == "x86_64"
    lines.append(f"- Compiler: {compiler}; Release flags `{flags}`"
                 + ("; the library is built for the x86-64 baseline and picks the popcount "
                    "instruction, AVX2 and AVX-512 at run time where the processor has them; the "
                    "benchmark itself (the boost peers, whose `count()` uses the compiler's "
                    "popcount) also gets `-mpopcnt`" if popcnt else ""))
    lines.append(f"- Date of the run: {context.get('date', datetime.now(timezone.utc).isoformat())}"
                 + (f"; load average at the start: {', '.join(f'{x:.2f}' for x in load_avg)}"
                    if load_avg else ""))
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


def main():
    json_path, cache_path = sys.argv[1], sys.argv[2]
    notes_path = sys.argv[3] if len(sys.argv) > 3 else None
    context, m, errors, repetitions = load(json_path)

    def get(*parts):
        return m.get("/".join(parts))

    out = ["# Speed of the set library", ""]
    out.append("Written by `benchmarks/run.sh` from one run of `sets_benchmark` "
               f"(Google Benchmark, {repetitions} repetitions of each). Every time is the "
               "**median CPU time** of one call; the machine is shared, and CPU time leaves out "
               "the time spent waiting for a core. Ratios are ours / theirs: below 1 is faster "
               "than the peer.")
    out.append("")
    out.append("## Machine")
    out.append("")
    out += machine(context, cache_path)
    out.append("")

    # ---- Goals ----
    out.append("## Goals")
    out.append("")
    out.append("| goal | routine | worst case | ratio | met |")
    out.append("|---|---|---|---|---|")
    missed = []
    for size in ("1MiB", "256MiB"):
        for routine in ROUTINES:
            worst = None
            for pattern in PATTERNS:
                r = ratio(get(routine, size, pattern, "ours"), get(routine, size, pattern, "boost"))
                if r is not None and (worst is None or r > worst[0]):
                    worst = (r, pattern)
            if worst is None:
                continue
            goal = BOOST_GOAL.get(routine, DEFAULT_BOOST_GOAL)
            ok = worst[0] <= goal
            if not ok:
                missed.append(f"{routine} {size} vs boost")
            out.append(f"| ours ≤ {goal:g} × boost, {size} | {routine} | {worst[1]} | "
                       f"{show_ratio(worst[0])} | {'yes' if ok else '**no**'} |")
    for routine in ROUTINES:
        worst = None
        for pattern in PATTERNS:
            ours, ref = get(routine, "1MiB", pattern, "ours"), get(routine, "1MiB", pattern,
                                                                   "reference")
            if ours and ref:
                speedup = ref / ours
                if worst is None or speedup < worst[0]:
                    worst = (speedup, pattern)
        if worst is None:
            continue
        ok = worst[0] >= 300
        if not ok:
            missed.append(f"{routine} 1MiB vs reference")
        out.append(f"| ≥ 300 × faster than the reference, 1MiB | {routine} | {worst[1]} | "
                   f"{worst[0]:,.0f} × faster | {'yes' if ok else '**no**'} |")
    r = ratio(get("OmniumConstructor", "range", "reused", "ours"),
              get("memory", "256MiB+1", "any", "memset"))
    if r is not None:
        ok = r <= 3
        if not ok:
            missed.append("OmniumConstructor vs memset")
        out.append(f"| ≤ 3 × one memset of 256 MiB | OmniumConstructor(\"[0..2147483647]\") | "
                   f"result set kept from call to call | {show_ratio(r)} | "
                   f"{'yes' if ok else '**no**'} |")
    out.append("")
    if missed:
        out.append(f"Missed: {len(missed)} (see the notes at the end for why).")
        out.append("")
    if errors:
        out.append("Benchmarks that stopped with an error:")
        out += [f"- `{name}`: {message}" for name, message in sorted(errors.items())]
        out.append("")

    # ---- What each row does ----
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
               "of 8,192 to 49,151 (about one member in 100).")
    out.append("- The texts of a dense 256 MiB set (about 1.07 billion members, a member list of "
               "~25 GB) are not measured: at 256 MiB only sparse and runs.")
    out.append("- ours / memory: the routine against `memset` (emptyOmnium) or `memcpy` (all "
               "others) of one set's bytes, the speed limit of the memory. The algebra reads two "
               "sets and writes a third, so 1.5 to 2 × memcpy is the floor there.")
    out.append("- reference: the step-by-step model of `tests/support/reference.cpp` (one membership "
               "test per number), 1KiB and 1MiB only.")
    out.append("- boost (in place): the two-address form, for information only: it writes into "
               "an operand, a different job from R := A op B.")
    out.append("")
    out.append("| routine | ours | boost::dynamic_bitset |")
    out.append("|---|---|---|")
    for routine in ROUTINES:
        out.append(f"| {routine} | {OUR_JOB[routine]} | {PEER_JOB[routine]} |")
    out.append("")

    # ---- Per routine ----
    out.append("## Results per routine")
    for routine in ROUTINES:
        peer = MEMORY_PEER.get(routine, "memcpy")
        inplace = any(k.startswith(routine + "/") and k.endswith("/boost_inplace") for k in m)
        out.append("")
        out.append(f"### {routine}")
        out.append("")
        head = ["size", "pattern", "ours", "boost", "ours/boost"]
        if inplace:
            head += ["boost in place", "ours/in place"]
        head += ["reference", "ours/reference", peer, f"ours/{peer}"]
        out.append("| " + " | ".join(head) + " |")
        out.append("|" + "---|" * len(head))
        for size in SIZES:
            for pattern in PATTERNS:
                ours = get(routine, size, pattern, "ours")
                if ours is None:
                    continue
                boost = get(routine, size, pattern, "boost")
                row = [size, pattern, duration(ours), duration(boost),
                       show_ratio(ratio(ours, boost))]
                if inplace:
                    ip = get(routine, size, pattern, "boost_inplace")
                    row += [duration(ip), show_ratio(ratio(ours, ip))]
                ref = get(routine, size, pattern, "reference")
                mem = get("memory", size, "any", peer)
                row += [duration(ref), show_ratio(ratio(ours, ref)), duration(mem),
                        show_ratio(ratio(ours, mem))]
                out.append("| " + " | ".join(row) + " |")

    # ---- Parser ----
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
    memset = get("memory", "256MiB+1", "any", "memset")
    fresh_memset = get("memory", "256MiB+1", "any", "new_memset")
    out.append("| text | result | ours | reference | ours/reference | memory peer | "
               "ours/peer |")
    out.append("|---|---|---|---|---|---|---|")
    for case, label in texts.items():
        for mode, peer, peer_name in (("reused", memset, "memset"),
                                      ("fresh", fresh_memset, "new+memset")):
            ours = get("OmniumConstructor", case, mode, "ours")
            if ours is None:
                continue
            ref = get("OmniumConstructor", case, mode, "reference")
            big = case != "list"
            out.append(f"| {label} | {'kept' if mode == 'reused' else 'fresh'} | "
                       f"{duration(ours)} | {duration(ref)} | {show_ratio(ratio(ours, ref))} | "
                       + (f"{peer_name} {duration(peer)} | {show_ratio(ratio(ours, peer))} |"
                          if big else "– | – |"))
    ones = get("memory", "256MiB+1", "any", "memset_ones")
    if ones is not None:
        out.append("")
        out.append(f"One memset of the same 268,435,456 bytes with 0xFF instead of 0 (the bytes "
                   f"of the full range): {duration(ones)}; \"[0..2147483647]\" kept / that: "
                   f"{show_ratio(ratio(get('OmniumConstructor', 'range', 'reused', 'ours'), ones))}.")
    out.append("")
    out.append("Memory limit rows: " + ", ".join(
        f"{size} memset {duration(get('memory', size, 'any', 'memset'))}, "
        f"memcpy {duration(get('memory', size, 'any', 'memcpy'))}" for size in SIZES) + ".")
    out.append("")

    if notes_path and os.path.exists(notes_path):
        with open(notes_path) as f:
            out.append(f.read().rstrip())
        out.append("")
    sys.stdout.write("\n".join(out))


if __name__ == "__main__":
    main()
