#!/usr/bin/env python3
"""Layer check: every engine library includes only its own headers and those of
libraries it links (directly or through them), and links only libraries of the
same or a lower subsystem. Reads the manifest CMake writes (build/layers.txt).
Exits 1 and names each offending include or link."""
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def main(manifest, root):
    root = os.path.abspath(root)
    libs = {}
    owner = {}
    with open(manifest) as f:
        for line in f:
            line = line.rstrip("\n")
            if not line:
                continue
            name, sub, deps, srcs = line.split("|")
            libs[name] = {"sub": float(sub or 0), "deps": [d for d in deps.split(";") if d],
                          "srcs": [s for s in srcs.split(";") if s]}
            for s in libs[name]["srcs"]:
                owner[os.path.normpath(s)] = name

    def closure(name, seen=None):
        seen = set() if seen is None else seen
        for d in libs[name]["deps"]:
            if d in libs and d not in seen:
                seen.add(d)
                closure(d, seen)
        return seen

    errors = []
    for name, lib in libs.items():
        for d in lib["deps"]:
            if d in libs and libs[d]["sub"] > lib["sub"]:
                errors.append(f"{name} (subsystem {lib['sub']:g}) links {d} (subsystem {libs[d]['sub']:g}), "
                              "which comes later in the order of building")
        allowed = closure(name) | {name}
        for src in lib["srcs"]:
            with open(src, errors="replace") as f:
                for num, text in enumerate(f, 1):
                    m = INCLUDE.match(text)
                    if not m:
                        continue
                    target = os.path.normpath(os.path.join(root, m.group(1)))
                    local = os.path.normpath(os.path.join(os.path.dirname(src), m.group(1)))
                    path = target if target in owner else local if local in owner else None
                    if path is None:
                        continue
                    if owner[path] not in allowed:
                        rel = os.path.relpath(src, root)
                        errors.append(f"{rel}:{num}: {name} includes \"{m.group(1)}\" of {owner[path]}, "
                                      f"which it does not depend on")
    for e in errors:
        print("layer check:", e)
    if errors:
        return 1
    print(f"layer check: {len(libs)} libraries, includes and links follow the order of building")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2]))
