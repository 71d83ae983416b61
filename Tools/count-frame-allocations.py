#!/usr/bin/env python3
"""Counts the heap allocations the main thread makes per frame of the windowed sample.

    Tools/count-frame-allocations.py [--player BUILD/VornaPlayer] [--counter LIBRARY]
                                     [--first 300] [--last 1300] [--seconds 120] [--stacks 30]
                                     [--depth 5]

Runs the player in its window (under xvfb-run -a without a display) with the build's
libVornaFrameAllocationCounter.so preloaded, which counts the C heap requests of the main thread
per presented frame, until frame --last has begun or --seconds have passed. Then prints the
main thread's allocations per frame over frames [--first, --last): the engine's (the request
comes from the player's code) and the libraries' (the managed runtime, the driver), and the
callers that made them, each named by its first frames outside the allocation path. Engine
allocations reach the C heap one for one only in a player built with -DVORNA_PLAIN_MALLOC=ON
(temporary labels included); in any other build they are the heaps' own growth. In a plain-malloc
build the temporary ones (those a normal build takes from the thread's temp stack, not the heap)
are counted apart. No root and no kernel tracing needed. Exit code 0 when the engine's heap count
is 0, 1 when it is not, 2 when the run did not reach --last frames.
"""
import argparse
import collections
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
# Frames of the allocation path itself: a stack is named by its first frame outside them.
PLUMBING = re.compile(r"PlainAllocate|MemoryManager::|malloc_internal|realloc_internal|operator new|"
                      r"dynamic_array<.*>::(reserve|resize|push_back|emplace_back|grow)|stl_allocator|std::|"
                      r"__gnu_cxx|_M_|VORNA_|KitAllocate|BulletAlignedAlloc|BulletBlockPool::")
# The plain-malloc build's frame for a block a normal build takes from the thread's temp stack.
TEMPORARY = re.compile(r"PlainAllocateTemporary")


def plain_malloc_build(player):
    cache = os.path.join(os.path.dirname(player), "CMakeCache.txt")
    try:
        with open(cache) as f:
            return any(line.strip() == "VORNA_PLAIN_MALLOC:BOOL=ON" for line in f)
    except OSError:
        return False


def record(player, counter, report, first, last, seconds, log):
    command = [player, "-no-dialogs", "-logfile", log]
    if not os.environ.get("DISPLAY"):
        command = ["xvfb-run", "-a"] + command
    environment = dict(os.environ, SDL_AUDIODRIVER=os.environ.get("SDL_AUDIODRIVER", "dummy"),
                       LD_PRELOAD=counter, VORNA_COUNT_FIRST=str(first), VORNA_COUNT_LAST=str(last),
                       VORNA_COUNT_REPORT=report)
    run = subprocess.Popen(command, env=environment, start_new_session=True, stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL)
    # The windowed sample runs until its window closes: it is stopped once the report is there.
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline and run.poll() is None and not os.path.exists(report):
        time.sleep(0.5)
    if run.poll() is None:
        os.killpg(run.pid, signal.SIGINT)
        try:
            run.wait(30)
        except subprocess.TimeoutExpired:
            os.killpg(run.pid, signal.SIGKILL)
            run.wait()


def read_report(report):
    """({name: number}, [(kind, count, first frame, last frame, [frames])])"""
    totals, stacks = {}, []
    with open(report) as f:
        for line in f:
            words = line.split()
            if words and words[0] == "stack":
                stacks.append((words[1], int(words[2]), int(words[3]), int(words[4]), words[5:]))
            elif len(words) >= 2:
                totals[words[0]] = [int(w) for w in words[1:]]
    return totals, stacks


def symbolize(player, stacks):
    """Names of the player's frames (hexadecimal offsets into its file) through addr2line."""
    offsets = sorted({frame for _, _, _, _, frames in stacks for frame in frames if frame.startswith("0x")})
    names = {}
    if offsets and shutil.which("addr2line"):
        out = subprocess.run(["addr2line", "-f", "-C", "-e", player] + offsets, capture_output=True, text=True,
                             check=False).stdout.splitlines()
        for offset, name in zip(offsets, out[0::2]):
            names[offset] = re.sub(r"\(.*", "", name.replace("(anonymous namespace)::", "")).strip()
    return lambda frame: names.get(frame, frame)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--player", default=os.path.join(ROOT, "build", "VornaPlayer"))
    parser.add_argument("--counter", help="default: libVornaFrameAllocationCounter.so beside the player")
    parser.add_argument("--first", type=int, default=300)
    parser.add_argument("--last", type=int, default=1300)
    parser.add_argument("--seconds", type=float, default=120)
    parser.add_argument("--stacks", type=int, default=30)
    parser.add_argument("--depth", type=int, default=5)
    arguments = parser.parse_args()
    player = os.path.abspath(arguments.player)
    counter = os.path.abspath(arguments.counter or
                              os.path.join(os.path.dirname(player), "libVornaFrameAllocationCounter.so"))
    if not 0 <= arguments.first < arguments.last:
        sys.exit("--first must be at least 0 and below --last")
    for path in (player, counter):
        if not os.path.isfile(path):
            sys.exit(f"{path} is missing (build the targets VornaPlayer and VornaFrameAllocationCounter)")
    if not os.environ.get("DISPLAY") and shutil.which("xvfb-run") is None:
        sys.exit("xvfb-run is needed without a display")
    folder = tempfile.mkdtemp(prefix="frame-allocations-")
    try:
        report = os.path.join(folder, "report.txt")
        record(player, counter, report, arguments.first, arguments.last, arguments.seconds,
               os.path.join(folder, "player_log.txt"))
        if not os.path.exists(report):
            print("the player presented no frame")
            return 2
        totals, stacks = read_report(report)
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    frames_run = totals["frames"][0]
    print(f"frames run: {frames_run}")
    if frames_run < arguments.last:
        print(f"the run ended before frame {arguments.last}")
        return 2
    if not plain_malloc_build(player):
        print("(not a VORNA_PLAIN_MALLOC build: engine allocations served by its heaps are not seen)")
    name = symbolize(player, stacks)
    frames = arguments.last - arguments.first
    callers = collections.Counter()
    seen = {}
    temporary = 0
    for kind, count, first, last, addresses in stacks:
        names = [name(a) for a in addresses]
        if kind == "engine" and any(TEMPORARY.search(n) for n in names):
            kind = "temp"
            temporary += count
        names = [n for n in names if not PLUMBING.search(n)][: arguments.depth]
        key = (kind, " < ".join(names))
        callers[key] += count
        begin, end = seen.get(key, (first, last))
        seen[key] = (min(begin, first), max(end, last))
    engine, library = totals["engine"][0] - temporary, totals["library"][0]
    print(f"main-thread allocations over frames {arguments.first}-{arguments.last}: engine {engine}, "
          f"{engine / frames:.2f} per frame; libraries {library}, {library / frames:.2f} per frame")
    if temporary:
        print(f"(and {temporary} engine temporaries, {temporary / frames:.2f} per frame, which a normal build "
              f"takes from the thread's temp stack)")
    if totals.get("unrecorded", [0])[0]:
        print(f"({totals['unrecorded'][0]} found the stack table full and are counted without a caller)")
    print("   count  per frame  frames       kind     callers")
    for key, n in callers.most_common(arguments.stacks):
        first, last = seen[key]
        print(f"{n:8d}  {n / frames:9.2f}  {first:5d}-{last:<5d}  {key[0]:7s}  {key[1]}")
    return 0 if engine == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
