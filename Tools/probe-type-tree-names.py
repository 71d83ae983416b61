#!/usr/bin/env python3
"""A developer's probe (not a CI test): runs the built player on copies of a data folder whose
"mainData" has one type-tree name changed by one byte, every field name and type name of every
stored class, one copy at a time, and sorts the runs by how they ended.

  Tools/probe-type-tree-names.py BUILD_DIR [--jobs 3] [--timeout 60] [--only CLASS_ID,...]
                                 [--first N] [--count N] [--index I,...] [--out FOLDER]

BUILD_DIR holds VornaPlayer and VornaPlayer_Data (the sample game, as the build or
Tools/run-sample.sh assembles it). Each run is the player in batch mode without a display, in a
folder of its own (a copy of the executable, the data folder's files copied and its runtime
folders linked, a private home), stopped by SIGKILL after --timeout seconds. The byte changed
is the one in the middle of the name, set to 0xD2 (or to 'A' where it already is 0xD2), as the
stored-object probes of the test suites damage names.

Outcomes: "ran" (exit 0), "exit N" with the log's first error line, "timeout" (still running at
the limit: the sample waits on something that no longer comes), and the faults "signal N",
"crash report" (the log holds "Crash!!!") and "sanitizer" (standard error holds a sanitizer's
report). A line per run goes to FOLDER/runs.txt; the logs of every fault and of every
"exit N" are kept under FOLDER. The script exits 1 when any run ended in a fault. SIGINT or
SIGTERM stops handing out names: the runs under way end as usual and the summary covers the
runs made.
"""
import argparse
import os
import resource
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import threading
import time


def type_tree_names(data):
    """(offset, length, description) of every non-empty field and type name of every stored type
    tree, in pre-order, field name before type name (the order of the stored-object probes)."""
    metadata_size, file_size, version, data_offset = struct.unpack(">IIII", data[:16])
    if version == 9:
        start, end, little = 20, 20 + metadata_size, data[16] == 0
    else:
        at = file_size - metadata_size
        start, end, little = at + 1, file_size, data[at] == 0
    order = "<" if little else ">"
    it = start

    def read_int():
        nonlocal it
        value = struct.unpack(order + "i", data[it:it + 4])[0]
        it += 4
        return value

    def read_string():
        nonlocal it
        nul = data.index(b"\0", it, end)
        begin, it = it, nul + 1
        return begin, data[begin:nul].decode("latin-1")

    names = []

    def read_node(class_id, path):
        type_at, type_name = read_string()
        name_at, field_name = read_string()
        read_int()  # byte size
        if version == 2:
            read_int()
        if version != 3:
            read_int()  # index
        read_int()  # is array
        read_int()  # version
        if version != 3:
            read_int()  # meta flags
        children = read_int()
        here = path + [field_name]
        where = "class %d %s" % (class_id, ".".join(here))
        if field_name:
            names.append((name_at, len(field_name), where + ": field name \"%s\"" % field_name))
        if type_name:
            names.append((type_at, len(type_name), where + ": type name \"%s\"" % type_name))
        for _ in range(children):
            read_node(class_id, here)

    if version >= 7:
        read_string()
    if version >= 8:
        read_int()
    for _ in range(read_int()):
        class_id = read_int()
        read_node(class_id, [])
    return names


def damaged(data, offset, length):
    at = offset + length // 2
    out = bytearray(data)
    out[at] = ord("A") if out[at] == 0xD2 else 0xD2
    return bytes(out)


class Worker:
    """A player folder of its own: "Game" beside "Game_Data", whose "mainData" each run replaces."""

    def __init__(self, root, player, sample):
        self.root = root
        self.executable = os.path.join(root, "Game")
        self.data = os.path.join(root, "Game_Data")
        self.home = os.path.join(root, "home")
        os.makedirs(self.data)
        os.makedirs(self.home)
        shutil.copy2(player, self.executable)
        for entry in os.listdir(sample):
            source = os.path.join(sample, entry)
            if entry in ("mainData", "output_log.txt") or entry.startswith("Crash_"):
                continue
            if entry in ("Mono", "Managed"):
                os.symlink(source, os.path.join(self.data, entry))
            elif os.path.isdir(source):
                shutil.copytree(source, os.path.join(self.data, entry), symlinks=True)
            else:
                shutil.copy2(source, os.path.join(self.data, entry))

    def run(self, main_data, timeout):
        with open(os.path.join(self.data, "mainData"), "wb") as f:
            f.write(main_data)
        log_path = os.path.join(self.data, "output_log.txt")
        if os.path.exists(log_path):
            os.remove(log_path)
        shutil.rmtree(self.home)
        os.makedirs(self.home)
        environment = {k: v for k, v in os.environ.items()
                       if k not in ("DISPLAY", "WAYLAND_DISPLAY", "VORNA_LOG_FILE")}
        environment.update(HOME=self.home, XDG_DATA_HOME=os.path.join(self.home, "data"),
                           XDG_CACHE_HOME=os.path.join(self.home, "cache"),
                           XDG_CONFIG_HOME=os.path.join(self.home, "config"), TMPDIR=self.home)
        started = time.monotonic()
        process = subprocess.Popen([self.executable, "-batchmode", "-no-dialogs"], cwd=self.root,
                                   env=environment, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                   stderr=subprocess.PIPE)
        try:
            out, err = process.communicate(timeout=timeout)
            stopped = False
        except subprocess.TimeoutExpired:
            process.kill()
            out, err = process.communicate()
            stopped = True
        seconds = time.monotonic() - started
        log = ""
        if os.path.exists(log_path):
            with open(log_path, encoding="latin-1") as f:
                log = f.read()
        crashes = [e for e in os.listdir(self.root) if e.startswith("Crash_")]
        for entry in crashes:
            shutil.rmtree(os.path.join(self.root, entry), ignore_errors=True)
        return process.returncode, stopped, out.decode("latin-1"), err.decode("latin-1"), log, seconds, crashes


# The sample's log lines in the order its scripts reach them: how far a run got.
STAGES = ("Sample frame 5", "Physics after 20 steps", "Walker after 100 steps", "Door after 200 steps",
          "Physics after 300 steps")


def reached(log):
    return max((i + 1 for i, stage in enumerate(STAGES) if stage in log), default=0)


def classify(code, stopped, err, log, crashes):
    """(kind, detail, fault) of one run."""
    for marker in ("ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error:", "UndefinedBehaviorSanitizer"):
        if marker in err:
            line = next(l for l in err.splitlines() if marker in l)
            return "sanitizer", line.strip(), True
    if "Crash!!!" in log or crashes:
        return "crash report", "", True
    exception = next((l for l in log.splitlines() if "Exception" in l), "").strip()[:160]
    if stopped:
        return "timeout", exception, False
    if code < 0 or code >= 128:
        return "signal %d" % (-code if code < 0 else code - 128), "", True
    if code == 0:
        return "ran", exception, False
    first = next((l for l in (log + "\n" + err).splitlines()
                  if "rror" in l or "Exception" in l or "Failed" in l), "")
    return "exit %d" % code, first.strip()[:160], False


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("build")
    parser.add_argument("--jobs", type=int, default=3)
    parser.add_argument("--timeout", type=float, default=60.0)
    parser.add_argument("--only", default="", help="class IDs to damage, comma-separated")
    parser.add_argument("--first", type=int, default=0, help="index of the first name to damage")
    parser.add_argument("--count", type=int, default=-1, help="how many names to damage")
    parser.add_argument("--index", default="", help="indices of the names to damage, comma-separated")
    parser.add_argument("--out", default="")
    args = parser.parse_args()
    jobs = max(1, min(args.jobs, 3))  # the machine is shared: at most 3 players at once

    player = os.path.join(os.path.abspath(args.build), "VornaPlayer")
    sample = os.path.join(os.path.abspath(args.build), "VornaPlayer_Data")
    with open(os.path.join(sample, "mainData"), "rb") as f:
        original = f.read()
    names = [(i,) + n for i, n in enumerate(type_tree_names(original))]
    if args.index:
        wanted = {int(i) for i in args.index.split(",")}
        names = [n for n in names if n[0] in wanted]
    if args.only:
        classes = {"class %s " % c for c in args.only.split(",")}
        names = [n for n in names if any(n[3].startswith(c) for c in classes)]
    names = names[args.first:] if args.count < 0 else names[args.first:args.first + args.count]
    out = args.out or tempfile.mkdtemp(prefix="type-tree-probe-")
    os.makedirs(out, exist_ok=True)
    print("%d names, %d players at once, %.0f s per run; results in %s" % (len(names), jobs, args.timeout, out),
          flush=True)

    scratch = tempfile.mkdtemp(prefix="type-tree-probe-run-")
    workers = [Worker(os.path.join(scratch, str(w)), player, sample) for w in range(jobs)]
    # The undamaged copy first: how a sound run ends, and how long it takes here.
    code, stopped, _, err, log, seconds, crashes = workers[0].run(original, args.timeout)
    print("undamaged copy: %s %s, %.1f s, stage %d of %d" %
          (classify(code, stopped, err, log, crashes)[:2] + (seconds, reached(log), len(STAGES))), flush=True)
    lock = threading.Lock()
    results = []
    next_index = [0]
    stopping = threading.Event()
    started = time.monotonic()

    def stop(signum, _frame):
        if not stopping.is_set():
            print("signal %d: no more names are handed out" % signum, flush=True)
        stopping.set()

    signal.signal(signal.SIGINT, stop)
    signal.signal(signal.SIGTERM, stop)

    def work(worker):
        while True:
            with lock:
                if stopping.is_set() or next_index[0] >= len(names):
                    return
                index, offset, length, what = names[next_index[0]]
                next_index[0] += 1
            code, stopped, stdout, err, log, seconds, crashes = worker.run(damaged(original, offset, length),
                                                                           args.timeout)
            kind, detail, fault = classify(code, stopped, err, log, crashes)
            with lock:
                results.append((index, what, kind, detail, fault, seconds, reached(log)))
                if fault or kind.startswith("exit") or detail:
                    with open(os.path.join(out, "%04d.log" % index), "w", encoding="latin-1") as f:
                        f.write("%s\n%s %s\n--- stdout\n%s\n--- stderr\n%s\n--- log\n%s" %
                                (what, kind, detail, stdout, err, log))
                line = "%4d %-14s %6.1fs stage %d  %s  %s" % (index, kind, seconds, reached(log), what, detail)
                with open(os.path.join(out, "runs.txt"), "a", encoding="latin-1") as f:
                    f.write(line + "\n")
                if fault:
                    print("FAULT " + line, flush=True)
                if len(results) % 50 == 0:
                    print("%d of %d run, %.0f s" % (len(results), len(names), time.monotonic() - started), flush=True)

    threads = [threading.Thread(target=work, args=(w,)) for w in workers]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    shutil.rmtree(scratch, ignore_errors=True)

    usage = resource.getrusage(resource.RUSAGE_CHILDREN)
    counts = {}
    for r in results:
        counts[r[2]] = counts.get(r[2], 0) + 1
    print("%d of %d runs in %.0f s wall, %.0f s CPU (players)" %
          (len(results), len(names), time.monotonic() - started, usage.ru_utime + usage.ru_stime))
    for kind in sorted(counts):
        print("  %-14s %d" % (kind, counts[kind]))
    for stage in range(len(STAGES) + 1):
        print("  reached \"%s\": %d" % (STAGES[stage - 1] if stage else "(no stage)",
                                        sum(1 for r in results if r[6] == stage)))
    return 1 if any(r[4] for r in results) else 0


if __name__ == "__main__":
    sys.exit(main())
