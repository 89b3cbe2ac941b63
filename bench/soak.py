#!/usr/bin/env python3
"""How often Varnel locks while its user sits at the desk, and how fast it locks when they leave.

Runs the real engine in varnel-sim across many seeds, in parallel on the machine's cores, on one stated radio
model: devices on the desk at a true -60 or -68 dBm, Gaussian noise of sigma 6 dB on every reading, and body
blocks (someone's body between a device and the computer) that cost 15 dB for 2-6 s, every 1-3 minutes.
Each variant runs at the location's default threshold (-75 dBm, delay 10 s) and at the threshold that a
learning walk at the desk suggests (walked in the same script, then applied as the learn window does).

Desk hours: the devices stay on the desk; every lock is a false lock. The simulated user unlocks 10 s after
each lock, and the time spent locked does not count as desk time.

Walk-aways: after a random stretch at the desk, every device moves from the desk to -90 dBm over 6 s,
starting at a random moment (to the microsecond, not in step with the engine's one-second tick). The time to
lock runs from the moment the true signal crosses the threshold to the lock. A walk-away with no lock within
60 s after the walk ends is a missed lock.

    bench/soak.py [--sim PATH] [--desk-hours N] [--walkaways N] [--jobs N] [--markdown]

Every script is seeded from its variant and its number, so a run repeats exactly.
"""

import argparse
import concurrent.futures
import math
import os
import random
import re
import statistics
import subprocess
import sys
from dataclasses import dataclass, field

DEFAULT_THRESHOLD, DELAY = -75, 10
NOISE, AWAY, WALK_SECONDS = 6, -90, 6
BLOCKS = "15 2 6 60 180"  # drop, shortest, longest, min gap, max gap
UNLOCK_AFTER = 10
SETTLE = 30  # seconds at the desk before anything is counted
LEARN = 181  # the walk lasts 180 s and ends on the tick after
HOURS_PER_SCRIPT = 10
WALKAWAYS_PER_SCRIPT = 20
LOCATION = "11111111-2222-4333-8444-555555555501"

LOCK_LINE = re.compile(r"^(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)  LOCK: ")
SUGGEST_LINE = re.compile(r"Learn range finished: .*; suggest (-?\d+|none)$")


@dataclass(frozen=True)
class Variant:
    devices: int
    desk: int
    learned: bool
    threshold: int = DEFAULT_THRESHOLD  # the location's, before any learning

    def title(self):
        kind = "learned" if self.learned else "default" if self.threshold == DEFAULT_THRESHOLD else "fixed"
        return f"{self.devices} device{'s' if self.devices > 1 else ''} at {self.desk} dBm, {kind} threshold"


def device_id(i):
    return f"0D6A3C1E-5B7F-4E2A-9C11-2F3B4A5D6E{i + 1:02d}"


def settings(devices, threshold):
    listed = ",".join(
        f'{{"id":"{device_id(i)}","name":"Phone {i + 1}","kind":"phone","paused":false}}' for i in range(devices))
    return (f'{{"enabled":true,"devices":[{listed}],"modes":[{{"id":"{LOCATION}","name":"Office",'
            f'"threshold":{threshold},"delay":{DELAY},"builtIn":true,"icon":"building.2.fill"}}],'
            f'"selectedMode":"{LOCATION}","lockDay":"","lockCount":0,"locationsVersion":2}}')


class Script:
    """A script and the virtual time it has reached, kept in whole microseconds as the simulator keeps it."""

    def __init__(self, variant, seed):
        self.lines = [f"seed {seed}", f"defaults tolvane.varnel settings.v1 {settings(variant.devices, variant.threshold)}"]
        self.micros = 0
        self.threshold = variant.threshold
        for i in range(variant.devices):
            self.lines.append(f'peripheral {device_id(i)} name "Phone {i + 1}" apple rssi {variant.desk} noise {NOISE}')
        self.lines += ["start", f"unlock-after {UNLOCK_AFTER}"]
        self.lines += [f"blocks {device_id(i)} {BLOCKS}" for i in range(variant.devices)]
        self.run(SETTLE)
        if variant.learned:
            self.lines.append("learn start")
            self.run(LEARN)
            self.lines.append("learn apply suggested")
            self.run(5)

    def run(self, seconds):
        micros = round(seconds * 1e6)
        self.lines.append(f"run {micros // 1_000_000}.{micros % 1_000_000:06d}")
        self.micros += micros

    def walk(self, devices, dbm):
        self.lines += [f"walk {device_id(i)} {dbm} {WALK_SECONDS}" for i in range(devices)]

    @property
    def seconds(self):
        return self.micros / 1e6

    def text(self):
        return "\n".join(self.lines) + "\n"


def simulate(sim, script):
    done = subprocess.run([sim, "-"], input=script.text(), capture_output=True, text=True, env={"TZ": "UTC"})
    if done.returncode != 0:
        raise RuntimeError(f"varnel-sim failed ({done.returncode}): {done.stderr.strip()}")
    locks, threshold = [], script.threshold
    for line in done.stdout.splitlines():
        if m := LOCK_LINE.match(line):
            hh, mm, ss = (int(x) for x in m.group(1)[11:].split(":"))
            day = int(m.group(1)[8:10]) - 5
            locks.append(day * 86400 + (hh - 9) * 3600 + mm * 60 + ss)  # the clock starts 2026-01-05 09:00
        elif m := SUGGEST_LINE.search(line):
            threshold = None if m.group(1) == "none" else int(m.group(1))
    return locks, threshold


def desk_chunk(sim, variant, seed):
    script = Script(variant, seed)
    start = script.seconds
    script.run(HOURS_PER_SCRIPT * 3600)
    locks, threshold = simulate(sim, script)
    locks = [t for t in locks if t >= start]
    # Time spent locked (the lock notification comes 0.5 s after the lock, the unlock 10 s later) is not
    # desk time.
    desk = HOURS_PER_SCRIPT * 3600 - len(locks) * (UNLOCK_AFTER + 0.5)
    return {"desk_seconds": desk, "false_locks": len(locks), "threshold": threshold}


def crossing(desk, threshold, start):
    """When the true signal, moving linearly from the desk to AWAY, first falls below the threshold."""
    if threshold is None or threshold <= AWAY:
        return None
    if threshold > desk:
        return start
    return start + WALK_SECONDS * (desk - threshold) / (desk - AWAY)


def walkaway_chunk(sim, variant, seed):
    script = Script(variant, seed)
    moments = random.Random(seed)
    walks = []
    for _ in range(WALKAWAYS_PER_SCRIPT):
        script.run(moments.uniform(60, 300))
        walks.append(script.seconds)
        script.walk(variant.devices, AWAY)
        script.run(WALK_SECONDS + 60)
        script.walk(variant.devices, variant.desk)
        script.run(WALK_SECONDS + 30)
    locks, threshold = simulate(sim, script)
    times, missed = [], 0
    claimed = set()
    for start in walks:
        mine = [t for t in locks if start <= t < start + WALK_SECONDS + 60]
        if not mine:
            missed += 1
            continue
        claimed.add(mine[0])
        cross = crossing(variant.desk, threshold, start)
        if cross is not None:
            times.append(mine[0] - cross)
    stray = sum(1 for t in locks if t not in claimed)
    return {"times": times, "missed": missed, "walks": len(walks), "stray_locks": stray, "threshold": threshold}


def poisson_upper(k, confidence=0.95):
    """The one-sided upper confidence bound on a Poisson mean after k events (3.0 for none)."""
    def cdf(mean):  # summed in logs: exp(-mean) alone underflows past a mean of about 745
        return sum(math.exp(-mean + i * math.log(mean) - math.lgamma(i + 1)) for i in range(k + 1))

    low, high = float(k), float(k) + 10 + 10 * math.sqrt(k + 1)
    for _ in range(100):
        mid = (low + high) / 2
        if cdf(mid) > 1 - confidence:
            low = mid
        else:
            high = mid
    return high


def percentile(values, p):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, math.ceil(p * len(ordered)) - 1)] if ordered else float("nan")


@dataclass
class Totals:
    desk_seconds: float = 0
    false_locks: int = 0
    walks: int = 0
    missed: int = 0
    stray_locks: int = 0
    times: list = field(default_factory=list)
    thresholds: list = field(default_factory=list)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--sim", default="build-soak/src/varnel-sim")
    parser.add_argument("--desk-hours", type=int, default=10000, help="desk hours per variant")
    parser.add_argument("--walkaways", type=int, default=2000, help="walk-aways per variant")
    parser.add_argument("--jobs", type=int, default=os.cpu_count())
    parser.add_argument("--sweep-hours", type=int, default=1000,
                        help="desk hours per threshold of the sweep (0: no sweep)")
    parser.add_argument("--markdown", action="store_true", help="print the tables as Markdown")
    args = parser.parse_args()

    variants = [Variant(d, desk, learned) for d in (1, 3) for desk in (-60, -68) for learned in (False, True)]
    # The sweep: a desk at -60 dBm and fixed thresholds from 6 to 18 dB below it.
    sweep = [Variant(d, -60, False, -60 - margin) for d in (1, 3) for margin in range(6, 20, 2)] \
        if args.sweep_hours else []
    totals = {v: Totals() for v in variants + sweep}
    with concurrent.futures.ThreadPoolExecutor(max_workers=args.jobs) as pool:
        jobs = {}
        # Seeds: a million apart per variant, desk scripts first, walk-aways from half a million.
        for n, v in enumerate(variants + sweep):
            hours = args.desk_hours if v in variants else args.sweep_hours
            for i in range(math.ceil(hours / HOURS_PER_SCRIPT)):
                jobs[pool.submit(desk_chunk, args.sim, v, 1_000_000 * n + i + 1)] = v
            for i in range(math.ceil(args.walkaways / WALKAWAYS_PER_SCRIPT) if v in variants else 0):
                jobs[pool.submit(walkaway_chunk, args.sim, v, 1_000_000 * n + 500_000 + i + 1)] = v
        for job in concurrent.futures.as_completed(jobs):
            t, r = totals[jobs[job]], job.result()
            if "desk_seconds" in r:
                t.desk_seconds += r["desk_seconds"]
                t.false_locks += r["false_locks"]
            else:
                t.walks += r["walks"]
                t.missed += r["missed"]
                t.stray_locks += r["stray_locks"]
                t.times += r["times"]
            if jobs[job].learned:
                t.thresholds.append(r["threshold"])

    report(variants, totals, args.markdown)
    if sweep:
        print()
        report_sweep(sweep, totals, args.markdown)


def table(head, rows, markdown):
    if markdown:
        print("| " + " | ".join(head) + " |")
        print("|" + "---|" * len(head))
        for r in rows:
            print("| " + " | ".join(r) + " |")
        return
    widths = [max(len(h), *(len(r[i]) for r in rows)) for i, h in enumerate(head)]
    for r in [head] + rows:
        print("  ".join(c.ljust(w) for c, w in zip(r, widths)).rstrip())


def rate(t):
    hours = t.desk_seconds / 3600
    return f"{1000 * t.false_locks / hours:.2f} ({1000 * poisson_upper(t.false_locks) / hours:.2f})"


def report_sweep(sweep, totals, markdown):
    """False locks per 1,000 desk-hours (95% upper bound) by how far below the desk the threshold sits."""
    margins = sorted({v.desk - v.threshold for v in sweep})
    head = ["desk -60 dBm, threshold"] + [f"{-60 - m} ({m} dB below)" for m in margins]
    rows = []
    for d in sorted({v.devices for v in sweep}):
        cells = [rate(totals[v]) for m in margins for v in sweep if v.devices == d and v.desk - v.threshold == m]
        rows.append([f"{d} device{'s' if d > 1 else ''}"] + cells)
    table(head, rows, markdown)


def report(variants, totals, markdown):
    head = ["variant", "threshold", "desk-hours", "false locks", "per 1,000 h (95% upper)", "walk-aways",
            "missed", "time to lock median / p95 / max"]
    rows = []
    for v in variants:
        t = totals[v]
        hours = t.desk_seconds / 3600
        if v.learned:
            heard = [x for x in t.thresholds if x is not None]
            threshold = (f"{statistics.median(heard):.0f} (from {min(heard)} to {max(heard)})" if heard
                         else "none")
        else:
            threshold = str(v.threshold)
        lock = (f"{statistics.median(t.times):.1f} / {percentile(t.times, 0.95):.1f} / {max(t.times):.1f} s"
                if t.times else "–")
        missed = f"{t.missed}" + (f" (+{t.stray_locks} other locks)" if t.stray_locks else "")
        rows.append([v.title(), threshold, f"{hours:,.0f}", f"{t.false_locks:,}", rate(t),
                     f"{t.walks:,}", missed, lock])
    table(head, rows, markdown)


if __name__ == "__main__":
    sys.exit(main())
