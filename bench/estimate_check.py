#!/usr/bin/env python3
"""Checks the learn result's estimate of false locks against the soak.

For each model desk of the soak (-60 and -68 dBm, sigma 6 dB, 15 dB body blocks; one and three devices) it
takes seeded learning walks at the desk in varnel-sim and asks `learn estimate` for the suggested threshold
and for thresholds 6 to 18 dB below the desk. The soak measures the same model at the same thresholds: each
fixed threshold, and for the suggested row each walk's own suggestion, whose rates give the row's median.
The median estimate over the walks must lie within a factor of 3 of the soak's rate, or both below 1 per
1,000 h; the table gives the mean and the spread of the walks beside it.

    bench/estimate_check.py [--sim PATH] [--walks N] [--sweep-hours N] [--edge-hours N] [--jobs N] [--markdown]
"""

import argparse
import concurrent.futures
import os
import statistics
import sys

import soak

MARGINS = range(6, 20, 2)
# Seconds at the desk before the walk, after the soak's own 30. Body blocks begin with a drawn wait of 1 to
# 3 minutes, so a walk 30 s in would meet 1.26 of them on average, where any 3 minutes of the soak's hours
# meet 1.49. The estimate also replays the last ten minutes at the desk before the walk; twenty minutes in,
# those ten and the walk meet body blocks as often as the soak does.
SETTLED = 1200
# The thresholds where the rate is near one in 1,000 h, or changes fastest (the knee, 8 dB below the desk).
EDGES = (8, 10)
MODELS = [(devices, desk) for desk in (-60, -68) for devices in (1, 3)]


def walk_estimates(sim, devices, desk, seed):
    """One learning walk at the desk: its suggestion and the estimate for it and for each margin."""
    script = soak.Script(soak.Variant(devices, desk, False), seed)
    script.run(SETTLED)
    script.lines.append("learn start")
    script.run(soak.LEARN)
    script.lines.append("learn estimate suggested")
    script.lines += [f"learn estimate {desk - m}" for m in MARGINS]
    done = soak.subprocess.run([sim, "-"], input=script.text(), capture_output=True, text=True, env={"TZ": "UTC"})
    if done.returncode != 0:
        raise RuntimeError(f"varnel-sim failed ({done.returncode}): {done.stderr.strip()}")
    found = []
    for line in done.stdout.splitlines():
        if line.startswith("= estimate "):
            words = line.split()
            found.append((int(words[2]), float(words[3]), float(words[8])))
    suggested, *by_margin = found
    return suggested, by_margin


def soak_chunks(sim, variant, hours, first_seed, pool):
    """The soak's scripts for the variant, started on the pool."""
    return [pool.submit(soak.desk_chunk, sim, variant, first_seed + i)
            for i in range(-(-hours // soak.HOURS_PER_SCRIPT))]


def false_lock_rate(chunks):
    """False locks per 1,000 desk-hours over the finished scripts."""
    chunks = [c.result() for c in chunks]
    desk = sum(c["desk_seconds"] for c in chunks) / 3600
    return 1000 * sum(c["false_locks"] for c in chunks) / desk


def agrees(estimate, measured):
    if estimate < 1 and measured < 1:
        return True
    if estimate == 0 or measured == 0:
        return False
    return max(estimate, measured) / min(estimate, measured) <= 3


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--sim", default="build-soak/src/varnel-sim")
    parser.add_argument("--walks", type=int, default=20, help="learning walks per model desk")
    parser.add_argument("--sweep-hours", type=int, default=1000, help="soak desk-hours per fixed threshold")
    parser.add_argument("--edge-hours", type=int, default=10000,
                        help="soak desk-hours at 8 and 10 dB below the desk and at each walk's suggestion: "
                             "at the knee, and where about one lock in 1,000 h is told apart from none")
    parser.add_argument("--jobs", type=int, default=os.cpu_count())
    parser.add_argument("--markdown", action="store_true")
    args = parser.parse_args()

    rows, failures = [], 0
    with concurrent.futures.ThreadPoolExecutor(max_workers=args.jobs) as pool:
        for n, (devices, desk) in enumerate(MODELS):
            # Seeds far from the soak's own, so the walks are not the soak's scripts.
            walks = [pool.submit(walk_estimates, args.sim, devices, desk, 90_000_000 + 1000 * n + i + 1)
                     for i in range(args.walks)]
            walks = [w.result() for w in walks]
            suggestions = {w[0][0] for w in walks}
            sweep = {desk - m for m in MARGINS}

            # One soak per threshold; long ones at the edges and at every suggestion.
            def hours_at(threshold):
                edge = desk - threshold in EDGES or threshold in suggestions
                return args.edge_hours if edge else args.sweep_hours
            measured = {t: soak_chunks(args.sim, soak.Variant(devices, desk, False, t), hours_at(t),
                                       80_000_000 + 1_000_000 * n + 10_000 * (desk - t), pool)
                        for t in sorted(suggestions | sweep, reverse=True)}
            measured = {t: false_lock_rate(chunks) for t, chunks in measured.items()}

            model = f"{devices} device{'s' if devices > 1 else ''} at {desk} dBm"
            # Each walk's estimate at its own suggestion beside the soak at that same threshold.
            cases = [("suggested", [w[0] for w in walks], statistics.median(measured[w[0][0]] for w in walks))]
            cases += [(str(desk - m), [w[1][k] for w in walks], measured[desk - m]) for k, m in enumerate(MARGINS)]
            for label, estimates, soaked in cases:
                rates = sorted(e[1] for e in estimates)
                median = statistics.median(rates)
                ok = agrees(median, soaked)
                failures += not ok
                if label == "suggested":
                    thresholds = sorted(e[0] for e in estimates)
                    label = f"suggested ({statistics.median(thresholds):.0f}, from {thresholds[0]} to {thresholds[-1]})"
                hours = statistics.median(e[2] for e in estimates)
                rows.append([model, label, f"{soaked:.2f}", f"{median:.2f}", f"{statistics.mean(rates):.2f}",
                             f"{rates[len(rates) // 10]:.2f} – {rates[-1 - len(rates) // 10]:.2f}",
                             f"{hours:,.0f}", "yes" if ok else "NO"])

    head = ["model desk", "threshold", "soak per 1,000 h", "estimate, median of walks", "mean of walks",
            "estimate, 10th – 90th percentile", "hours per estimate", "agrees"]
    soak.table(head, rows, args.markdown)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
