#!/usr/bin/env python3
"""Reruns the benchmarks that pair the engine with a peer and compares each ratio with the
stored baseline (Benchmarks/baseline.json).

Each row of the baseline names a benchmark program, the engine's benchmark and its peer's (the
same library call, loop or plain implementation measured in the same program) and, for a program
whose threads must not share one core, how many cores its process takes ("cores"). The tool runs
every pair in a random order, round after round; in each round one process of the program runs
both benchmarks with many short repetitions in random interleaved order, pinned to the chosen
cores. A row's ratio is the engine's minimum time over its peer's minimum time across all rounds
(minimums resist the machine's changes of speed); its noise is the half-spread of the per-round
ratios, relative to the ratio, and with --runs also that of the whole runs' ratios (runs apart
differ more than rounds within one). A row moved when its ratio differs from the baseline by more
than twice the larger of the two noises (and at least --floor), in every one of its runs. A row
that moved is measured again (--confirm times, with the other rows that moved): its ratio becomes
the least of all its runs, its noise covers their spread, and it counts as moved only when all
its runs still make the move. A run caught in the machine's slow phase, or a bimodal pair in its
other mode, settles so; a real change holds. Moved rows are printed first, the largest move first; exit code 1 when any row
moved, 2 when a row could not be measured.

--update writes the measured ratios, their noise, the machine and the load into the baseline
(only the rows that ran, so --only can refresh a part). Timings are not tests: this is a
developer's tool, never run by CI.
"""
import argparse
import concurrent.futures
import datetime
import json
import math
import os
import platform
import random
import re
import subprocess
import sys
import tempfile
import threading

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
DEFAULT_BASELINE = os.path.join(ROOT, "Benchmarks", "baseline.json")

# What the benchmark programs need on a machine without display or sound card: SDL's dummy
# drivers, one llvmpipe thread (the run is pinned), Mono's preemptive suspension.
BENCHMARK_ENVIRONMENT = {
    "SDL_VIDEODRIVER": "dummy",
    "SDL_AUDIODRIVER": "dummy",
    "LP_NUM_THREADS": "1",
    "MONO_THREADS_SUSPEND": "preemptive",
}

TIME_UNITS = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}


def machine_name():
    model = platform.processor() or platform.machine()
    try:
        with open("/proc/cpuinfo") as f:
            for line in f:
                if line.startswith("model name"):
                    model = line.split(":", 1)[1].strip()
                    break
    except OSError:
        pass
    return "%s, %d cores, %s" % (model, os.cpu_count() or 0, platform.system())


def load_average():
    try:
        with open("/proc/loadavg") as f:
            return " ".join(f.read().split()[:3])
    except OSError:
        return "unknown"


def row_key(row):
    return "%s: %s / %s" % (row["binary"], row["engine"], row["peer"])


def expand_cores(core_list):
    """The cores of a taskset list ("2,5-8") in order."""
    cores = []
    for part in core_list.split(","):
        first, _, last = part.partition("-")
        if not first.strip().isdigit() or (last and not last.strip().isdigit()):
            raise ValueError("not a core list: %r" % core_list)
        cores += range(int(first), int(last or first) + 1)
    return cores


def core_groups(core_list, jobs):
    """The cores split into jobs groups of the same size, each as taskset takes it."""
    cores = expand_cores(core_list)
    if jobs < 1 or jobs > len(cores):
        raise ValueError("--jobs must be between 1 and the number of cores (%d)" % len(cores))
    size = len(cores) // jobs
    return [",".join(str(c) for c in cores[i * size:(i + 1) * size]) for i in range(jobs)]


def run_pair(args, row, environment, cores):
    """One process of the pair's program; returns {benchmark name: [times in ns]}."""
    binary = os.path.join(args.build, row["binary"])
    names = [row["engine"], row["peer"]]
    pattern = "^(%s)$" % "|".join(re.escape(n) for n in names)
    with tempfile.NamedTemporaryFile(prefix="compare-benchmarks-", suffix=".json") as out:
        command = ["taskset", "-c", cores, binary, "--benchmark_filter=" + pattern,
                   "--benchmark_repetitions=%d" % args.repetitions,
                   "--benchmark_min_time=%g" % args.min_time,
                   "--benchmark_enable_random_interleaving=true",
                   "--benchmark_out_format=json", "--benchmark_out=" + out.name]
        try:
            done = subprocess.run(command, cwd=args.build, env=environment, stdout=subprocess.DEVNULL,
                                  stderr=subprocess.PIPE, timeout=args.timeout)
        except subprocess.TimeoutExpired:
            return None, "timed out after %d s" % args.timeout
        except OSError as error:
            return None, str(error)
        try:
            report = json.load(open(out.name))
        except (OSError, ValueError):
            return None, "no report (exit code %d): %s" % (done.returncode, done.stderr.decode(errors="replace")[-300:])
    times = {n: [] for n in names}
    for entry in report.get("benchmarks", []):
        if entry.get("run_type") != "iteration" or entry.get("error_occurred"):
            if entry.get("error_occurred"):
                return None, "%s: %s" % (entry.get("name"), entry.get("error_message"))
            continue
        name = entry.get("run_name", entry.get("name"))
        if name in times:
            times[name].append(float(entry["real_time"]) * TIME_UNITS.get(entry.get("time_unit", "ns"), 1.0))
    missing = [n for n in names if not times[n]]
    if missing:
        return None, "not in the program's report: " + ", ".join(missing)
    return times, None


def measure(args, rows):
    environment = dict(os.environ)
    environment.update(BENCHMARK_ENVIRONMENT)
    rng = random.Random(args.seed)
    minimum = {row_key(r): {} for r in rows}
    per_round = {row_key(r): [] for r in rows}
    failures = {}
    # With --jobs, that many processes run at once, each pinned to a group of cores of its own;
    # a row whose program runs threads that must not share a core ("cores" in its baseline
    # entry) takes that many groups (at most all of them).
    groups = core_groups(args.cores, args.jobs)
    free = list(groups)
    free_changed = threading.Condition()

    def run_on_free_cores(row):
        need = max(1, min(int(row.get("cores", 1)), len(groups)))
        with free_changed:
            free_changed.wait_for(lambda: len(free) >= need)
            taken = [free.pop() for _ in range(need)]
        try:
            return run_pair(args, row, environment, ",".join(taken))
        finally:
            with free_changed:
                free.extend(taken)
                free_changed.notify_all()

    pool = concurrent.futures.ThreadPoolExecutor(max_workers=args.jobs)
    for turn in range(args.rounds):
        order = [row for row in rows if row_key(row) not in failures]
        rng.shuffle(order)
        for row, (times, error) in zip(order, pool.map(run_on_free_cores, order)):
            key = row_key(row)
            if error is not None:
                failures[key] = error
                continue
            engine, peer = min(times[row["engine"]]), min(times[row["peer"]])
            per_round[key].append(engine / peer)
            for name, value in ((row["engine"], engine), (row["peer"], peer)):
                minimum[key][name] = min(value, minimum[key].get(name, value))
        if args.verbose:
            print("round %d of %d done, load %s" % (turn + 1, args.rounds, load_average()), file=sys.stderr)
    pool.shutdown()
    results = {}
    for row in rows:
        key = row_key(row)
        if key in failures:
            results[key] = {"error": failures[key]}
            continue
        ratio = minimum[key][row["engine"]] / minimum[key][row["peer"]]
        rounds = sorted(per_round[key])
        noise = (rounds[-1] - rounds[0]) / 2.0 / ratio if len(rounds) > 1 else 0.0
        results[key] = {"ratio": ratio, "noise": noise}
    return results


def merge_run(results, again):
    """Adds a whole run's results to the first run's (kept as "runs" until settle_runs)."""
    for key, result in results.items():
        other = again[key]
        if "error" in result or "error" in other:
            results[key] = result if "error" in result else other
            continue
        result.setdefault("runs", [result["ratio"]]).append(other["ratio"])
        result["noise"] = max(result["noise"], other["noise"])


def settle_runs(results):
    """A row's ratio over whole runs is the least of theirs; its noise covers their spread."""
    for result in results.values():
        if "runs" in result:
            runs = result.pop("runs")
            result["run_ratios"] = list(runs)
            result["ratio"] = min(runs)
            result["noise"] = max(result["noise"], (max(runs) - min(runs)) / 2.0 / min(runs))


def write_baseline(path, baseline):
    """Writes the baseline with one row per line (small diffs when a few ratios change)."""
    lines = ["{", ' "about": %s,' % json.dumps(baseline.get("about", "")), ' "pairs": [']
    rows = [json.dumps(row) for row in baseline["pairs"]]
    lines += ["  %s%s" % (row, "," if i + 1 < len(rows) else "") for i, row in enumerate(rows)]
    lines += [" ]", "}"]
    with open(path + ".tmp", "w") as f:
        f.write("\n".join(lines) + "\n")
    os.replace(path + ".tmp", path)


def judge(row, result, floor):
    """Returns (moved, relative change) of a measured row against its baseline entry. With
    several runs of the row, a move counts only when every run makes it (the slowest run is
    still faster, or the fastest still slower): one run in the machine's other mode does not."""
    if "ratio" not in row:
        return False, None
    change = result["ratio"] / row["ratio"] - 1.0
    limit = math.log(1.0 + max(floor, 2.0 * max(result["noise"], row.get("noise", 0.0))))
    runs = result.get("run_ratios", [result["ratio"]])
    faster = math.log(max(runs) / row["ratio"]) < -limit
    slower = math.log(min(runs) / row["ratio"]) > limit
    return faster or slower, change


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", default=os.path.join(ROOT, "build"), help="build folder with the benchmark programs")
    parser.add_argument("--baseline", default=DEFAULT_BASELINE, help="baseline file (default: %(default)s)")
    parser.add_argument("--cores", default="2", help="cores to pin to, as taskset takes them (default: %(default)s)")
    parser.add_argument("--jobs", type=int, default=1,
                        help="processes at once, the cores split evenly among them (default: %(default)s)")
    parser.add_argument("--rounds", type=int, default=3, help="rounds over every pair (default: %(default)s)")
    parser.add_argument("--repetitions", type=int, default=6, help="repetitions of each benchmark per round (default: %(default)s)")
    parser.add_argument("--min-time", type=float, default=0.01, help="seconds per repetition (default: %(default)s)")
    parser.add_argument("--runs", type=int, default=1, help="whole runs; the noise covers their spread (default: %(default)s)")
    parser.add_argument("--confirm", type=int, default=2,
                        help="times a row that moved is measured again before it counts as moved (default: %(default)s)")
    parser.add_argument("--floor", type=float, default=0.05, help="least relative change that counts as a move (default: %(default)s)")
    parser.add_argument("--only", help="run only rows whose program, engine or peer name matches this regular expression")
    parser.add_argument("--timeout", type=int, default=600, help="seconds one process may take (default: %(default)s)")
    parser.add_argument("--seed", type=int, help="seed of the random order (default: a new one, printed)")
    parser.add_argument("--update", action="store_true", help="write the measured ratios into the baseline")
    parser.add_argument("--verbose", action="store_true", help="report each round on standard error")
    args = parser.parse_args()
    if args.seed is None:
        args.seed = random.SystemRandom().randrange(1 << 30)
    args.build = os.path.abspath(args.build)
    try:
        core_groups(args.cores, args.jobs)
    except ValueError as error:
        parser.error(str(error))

    with open(args.baseline) as f:
        baseline = json.load(f)
    rows = baseline["pairs"]
    if args.only:
        only = re.compile(args.only)
        rows = [r for r in rows if only.search(r["binary"]) or only.search(r["engine"]) or only.search(r["peer"])]
    absent = sorted({r["binary"] for r in rows if not os.access(os.path.join(args.build, r["binary"]), os.X_OK)})
    if absent:
        print("not built in %s: %s" % (args.build, ", ".join(absent)), file=sys.stderr)
        return 2

    load_before = load_average()
    results = measure(args, rows)
    for run in range(1, args.runs):
        # Whole runs apart differ more than rounds within one (the machine's speed and its
        # neighbours' load change): the noise covers the spread of the runs' ratios too.
        args.seed += 1
        merge_run(results, measure(args, rows))
    settle_runs(results)
    # A row that seems to have moved is measured again, interleaved with the others that seem
    # to; it counts as moved only when it still does with all its runs taken together (its
    # least ratio and the spread of its runs): a row that one run caught in the machine's slow
    # phase, or in the slower of its two modes, settles; a real change stays.
    for attempt in range(args.confirm):
        suspects = [row for row in rows if "ratio" in results[row_key(row)] and judge(row, results[row_key(row)], args.floor)[0]]
        if not suspects:
            break
        if args.verbose:
            print("measuring %d moved row(s) again" % len(suspects), file=sys.stderr)
        args.seed += 1
        again = measure(args, suspects)
        for row in suspects:
            key = row_key(row)
            result, other = results[key], again[key]
            result["again"] = result.get("again", 0) + 1
            if "error" in other:
                results[key] = other
                continue
            runs = result.setdefault("run_ratios", [result["ratio"]])
            runs.append(other["ratio"])
            result["ratio"] = min(runs)
            result["noise"] = max(result["noise"], other["noise"], (max(runs) - min(runs)) / 2.0 / min(runs))
    load = "%s .. %s" % (load_before, load_average())
    again = sum(1 for r in results.values() if r.get("again"))
    print("%d pairs, %d run(s) of %d rounds of %d repetitions of %g s on cores %s (%d at once), seed %d, %d row(s) measured "
          "again; load (1, 5, 15 min) %s" % (len(rows), args.runs, args.rounds, args.repetitions, args.min_time, args.cores,
                                             args.jobs, args.seed, again, load))

    table = []
    for row in rows:
        result = results[row_key(row)]
        if "error" in result:
            table.append((3, 0.0, row, result, None))
            continue
        moved, change = judge(row, result, args.floor)
        table.append((2 if moved else (1 if change is None else 0), abs(change or 0.0), row, result, change))
    table.sort(key=lambda t: (-t[0], -t[1]))
    print("%-9s %-10s %-10s %-8s %-7s %s" % ("", "baseline", "now", "change", "noise", "pair (program: engine / peer)"))
    for rank, _, row, result, change in table:
        if rank == 3:
            print("%-9s %-10s %-10s %-8s %-7s %s: %s" % ("FAILED", "", "", "", "", row_key(row), result["error"]))
            continue
        verdict = {2: "MOVED", 1: "new", 0: ""}[rank]
        base = "%.4gx" % row["ratio"] if "ratio" in row else "-"
        print("%-9s %-10s %-10s %-8s %-7s %s" % (verdict, base, "%.4gx" % result["ratio"],
                                                 "%+.1f%%" % (100 * change) if change is not None else "",
                                                 "%.1f%%" % (100 * result["noise"]), row_key(row)))

    if args.update:
        stamp = datetime.datetime.now(datetime.timezone.utc).strftime("%Y-%m-%d %H:%M UTC")
        for row in rows:
            result = results[row_key(row)]
            if "ratio" in result:
                row.update({"ratio": float("%.4g" % result["ratio"]), "noise": round(result["noise"], 4),
                            "machine": machine_name(), "load": load, "measured": stamp})
        write_baseline(args.baseline, baseline)
        print("baseline written: %s" % args.baseline)
    if any(t[0] == 3 for t in table):
        return 2
    return 1 if any(t[0] == 2 for t in table) else 0


if __name__ == "__main__":
    sys.exit(main())
