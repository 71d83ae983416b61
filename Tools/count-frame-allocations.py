#!/usr/bin/env python3
"""Counts the engine allocations the main thread makes per frame of the windowed sample.

    Tools/count-frame-allocations.py [--player BUILD/VornaPlayer] [--first 300] [--last 1300]
                                     [--seconds 90] [--stacks 30] [--depth 5]

Needs root and perf. Puts two uprobes on the player (the memory profiler's RegisterAllocation,
which every counted allocation and reallocation reaches while the player runs, and PlayerLoop,
once a frame), runs the player in its window (under xvfb-run -a without a display) with
perf record until frame --last has begun or --seconds have passed, then prints the main thread's
allocations per frame over frames [--first, --last) and the callers that made them (each
named by its first frames outside the allocation path). Exit code 0
when that count is 0, 1 when it is not, 2 when the run did not reach --last frames.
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
TRACING = "/sys/kernel/tracing"
GROUP = "vornaframes"
PROBES = {
    "alloc": "_ZN14MemoryProfiler18RegisterAllocationEPv10MemLabelIdPKcim",
    "frame": "_Z10PlayerLoopbbP18PlayerLoopCallback",
}
# Frames of the allocation path itself: a stack is named by its first frame outside them.
PLUMBING = re.compile(r"RegisterAllocation|MemoryManager::|malloc_internal|realloc_internal|operator new|"
                      r"dynamic_array<|stl_allocator|std::|__gnu_cxx|_M_|VORNA_")


def symbol_offset(player, mangled):
    """File offset of a symbol of the player (perf's uprobes take offsets into the file)."""
    address = None
    for line in subprocess.run(["nm", player], capture_output=True, text=True, check=True).stdout.splitlines():
        parts = line.split()
        if len(parts) == 3 and parts[2] == mangled:
            address = int(parts[0], 16)
            break
    if address is None:
        sys.exit(f"{player} has no symbol {mangled}")
    headers = subprocess.run(["readelf", "-lW", player], capture_output=True, text=True, check=True).stdout
    for line in headers.splitlines():
        parts = line.split()
        if parts and parts[0] == "LOAD":
            offset, vaddr, size = int(parts[1], 16), int(parts[2], 16), int(parts[5], 16)
            if vaddr <= address < vaddr + size:
                return address - vaddr + offset
    sys.exit(f"no segment of {player} holds {mangled}")


def write_probe_event(text):
    # Appended without a seek (the trace file system refuses one), a definition a write.
    events = os.open(os.path.join(TRACING, "uprobe_events"), os.O_WRONLY | os.O_APPEND)
    try:
        os.write(events, text.encode())
    finally:
        os.close(events)


def add_probes(player):
    for name, mangled in PROBES.items():
        write_probe_event(f"p:{GROUP}/{name} {player}:{symbol_offset(player, mangled):#x}\n")


def remove_probes():
    for name in PROBES:
        try:
            write_probe_event(f"-:{GROUP}/{name}\n")
        except OSError:
            pass  # not there


def record(player, data, seconds, log):
    command = ["perf", "record", "-q", "-o", data, "-e", f"{GROUP}:alloc", "-e", f"{GROUP}:frame", "-g",
               "--call-graph", "fp", player, "-no-dialogs", "-logfile", log]
    if not os.environ.get("DISPLAY"):
        command = ["xvfb-run", "-a"] + command
    environment = dict(os.environ, SDL_AUDIODRIVER=os.environ.get("SDL_AUDIODRIVER", "dummy"))
    run = subprocess.Popen(command, env=environment, start_new_session=True, stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL)
    # The windowed sample runs until its window closes: it is stopped after the given time.
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline and run.poll() is None:
        time.sleep(1)
    if run.poll() is None:
        os.killpg(run.pid, signal.SIGINT)
        try:
            run.wait(30)
        except subprocess.TimeoutExpired:
            os.killpg(run.pid, signal.SIGKILL)
            run.wait()


def samples(data):
    """(thread, event, [caller names]) of each recorded sample."""
    script = subprocess.Popen(["perf", "script", "-i", data, "-F", "tid,event,ip,sym"], stdout=subprocess.PIPE,
                              stderr=subprocess.DEVNULL, text=True)
    head, stack = None, []
    for line in script.stdout:
        line = line.rstrip("\n")
        if not line:
            if head is not None:
                yield head[0], head[1], stack
            head, stack = None, []
        elif head is None:
            words = line.split()
            head = (int(words[0]), words[1].rstrip(":"))
        else:
            parts = line.strip().split(None, 1)
            stack.append(re.sub(r"\(.*", "", parts[1]).strip() if len(parts) > 1 else "?")
    if head is not None:
        yield head[0], head[1], stack
    script.wait()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--player", default=os.path.join(ROOT, "build", "VornaPlayer"))
    parser.add_argument("--first", type=int, default=300)
    parser.add_argument("--last", type=int, default=1300)
    parser.add_argument("--seconds", type=float, default=90)
    parser.add_argument("--stacks", type=int, default=30)
    parser.add_argument("--depth", type=int, default=5)
    arguments = parser.parse_args()
    player = os.path.abspath(arguments.player)
    for tool in ("perf", "nm", "readelf"):
        if shutil.which(tool) is None:
            sys.exit(f"{tool} is needed")
    folder = tempfile.mkdtemp(prefix="frame-allocations-")
    try:
        remove_probes()
        add_probes(player)
        data = os.path.join(folder, "perf.data")
        record(player, data, arguments.seconds, os.path.join(folder, "player_log.txt"))
        main_thread, frame, count = None, 0, 0
        callers = collections.Counter()
        seen = {}
        for thread, event, stack in samples(data):
            if event.endswith(":frame"):
                main_thread = thread if main_thread is None else main_thread
                frame += thread == main_thread
                continue
            if thread != main_thread or not arguments.first <= frame < arguments.last:
                continue
            count += 1
            names = [name for name in stack if not PLUMBING.search(name)][: arguments.depth]
            key = " < ".join(names)
            callers[key] += 1
            first, _ = seen.get(key, (frame, frame))
            seen[key] = (first, frame)
    finally:
        remove_probes()
        shutil.rmtree(folder, ignore_errors=True)
    frames = arguments.last - arguments.first
    print(f"frames run: {frame}")
    if frame < arguments.last:
        print(f"the run ended before frame {arguments.last}")
        return 2
    print(f"main-thread engine allocations over frames {arguments.first}-{arguments.last}: {count}, "
          f"{count / frames:.2f} per frame")
    print("   count  per frame  frames       callers")
    for names, n in callers.most_common(arguments.stacks):
        first, last = seen[names]
        print(f"{n:8d}  {n / frames:9.2f}  {first:5d}-{last:<5d}  {names}")
    return 0 if count == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
