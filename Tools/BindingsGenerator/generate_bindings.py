#!/usr/bin/env python3
"""Generates both sides of a table of internal calls from one description, so the
native functions and their managed declarations never disagree.

    generate_bindings.py <Name>.bindings <output folder>

writes <Name>Bindings.gen.h (declarations of the native functions and of the
registration function), <Name>Bindings.gen.cpp (the registration table: managed
names, a null terminator, the parallel function pointers, and
Register<Name>Bindings()) and <Name>Bindings.gen.cs (the managed class with one
extern declaration per call).

Description format (one statement per line, '#' starts a comment):

    namespace VornaEngine
    class Transform                 # every following call belongs to this class
      int GetChildCount()           # instance call: native receives MonoObject* self first
      static float Scale(float f)   # static call
    class Debug
      static void Internal_Log(int level, string message, Object context)

The native function of "Class.Method" is named Class_Method. Managed types and
their native form:
"""
import os
import re
import sys

TYPES = {
    "void": "void",
    "bool": "mono_byte",        # the runtime passes managed bools as one byte
    "int": "int32_t",
    "uint": "uint32_t",
    "long": "int64_t",
    "ulong": "uint64_t",
    "short": "int16_t",
    "ushort": "uint16_t",
    "byte": "uint8_t",
    "char": "mono_unichar2",
    "float": "float",
    "double": "double",
    "IntPtr": "void*",
    "string": "MonoString*",
    "object": "MonoObject*",
    "Object": "MonoObject*",
    "Type": "MonoReflectionType*",
}
__doc__ += "\n".join("    %-8s %s" % kv for kv in TYPES.items()) + "\n"

IDENT = r"[A-Za-z_][A-Za-z0-9_]*"
CALL = re.compile(r"^(static\s+)?(" + IDENT + r")\s+(" + IDENT + r")\s*\((.*)\)$")


class BindingError(Exception):
    pass


def parse(path):
    namespace = None
    cls = None
    calls = []
    seen = set()
    with open(path, encoding="utf-8") as f:
        for number, raw in enumerate(f, 1):
            line = raw.split("#", 1)[0].strip()
            if not line:
                continue
            where = "%s:%d" % (path, number)
            words = line.split()
            if words[0] == "namespace" and len(words) == 2:
                namespace = words[1]
                continue
            if words[0] == "class" and len(words) == 2 and re.fullmatch(IDENT, words[1]):
                cls = words[1]
                continue
            m = CALL.match(line)
            if not m:
                raise BindingError("%s: cannot read '%s'" % (where, line))
            if namespace is None or cls is None:
                raise BindingError("%s: a call needs a namespace and a class before it" % where)
            is_static, ret, name, params = bool(m.group(1)), m.group(2), m.group(3), m.group(4).strip()
            if ret not in TYPES:
                raise BindingError("%s: unknown type '%s'" % (where, ret))
            args = []
            if params:
                for p in params.split(","):
                    parts = p.split()
                    if len(parts) != 2 or parts[0] not in TYPES or parts[0] == "void" \
                            or not re.fullmatch(IDENT, parts[1]):
                        raise BindingError("%s: bad parameter '%s'" % (where, p.strip()))
                    args.append((parts[0], parts[1]))
            key = (namespace, cls, name)
            if key in seen:
                raise BindingError("%s: %s.%s is declared twice (overloads are not supported)" % (where, cls, name))
            seen.add(key)
            calls.append({"namespace": namespace, "class": cls, "name": name, "static": is_static,
                          "ret": ret, "args": args})
    if not calls:
        raise BindingError("%s: no internal calls" % path)
    return calls


def native_name(call):
    return "%s_%s" % (call["class"], call["name"])


def native_params(call):
    params = [] if call["static"] else ["MonoObject* self"]
    params += ["%s %s" % (TYPES[t], n) for t, n in call["args"]]
    return ", ".join(params) if params else "void"


def write_if_changed(path, text):
    if os.path.exists(path):
        with open(path, encoding="utf-8") as f:
            if f.read() == text:
                return
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


def generate(desc, out_dir):
    calls = parse(desc)
    base = os.path.splitext(os.path.basename(desc))[0]
    table = base + "Bindings"
    source = os.path.basename(desc)

    h = ["#pragma once", "// Generated from %s; edit the description, not this file." % source,
         "#include <cstdint>", '#include "PlatformDependent/Win/MonoFunctions.h"',
         '#include "Runtime/BaseClasses/InternalCallRegistry.h"', ""]
    for c in calls:
        h.append("// %s.%s::%s" % (c["namespace"], c["class"], c["name"]))
        h.append("%s %s(%s);" % (TYPES[c["ret"]], native_name(c), native_params(c)))
    h += ["", "// Registers every call of this table with the runtime, in table order.",
          "void Register%s();" % table,
          "// The table for the start-up registration (SetInternalCallTable).",
          "const InternalCallTable& Get%sTable();" % table, ""]

    cpp = ["// Generated from %s; edit the description, not this file." % source,
           '#include "%s.gen.h"' % table, '#include "PlatformDependent/Win/MonoLoader.h"', "",
           "static const char* const k%sNames[] = {" % table]
    cpp += ['    "%s.%s::%s",' % (c["namespace"], c["class"], c["name"]) for c in calls]
    cpp += ["    nullptr,", "};", "", "static const void* const k%sFunctions[] = {" % table]
    cpp += ["    reinterpret_cast<const void*>(&%s)," % native_name(c) for c in calls]
    cpp += ["};", "", "void Register%s()" % table, "{",
            "    for (int i = 0; k%sNames[i] != nullptr; ++i)" % table,
            "        mono_add_internal_call(k%sNames[i], k%sFunctions[i]);" % (table, table), "}", "",
            "const InternalCallTable& Get%sTable()" % table, "{",
            "    static const InternalCallTable table = { k%sNames, k%sFunctions };" % (table, table),
            "    return table;", "}", ""]

    cs = ["// Generated from %s; edit the description, not this file." % source,
          "using System;", "using System.Runtime.CompilerServices;", ""]
    by_class = {}
    for c in calls:
        by_class.setdefault((c["namespace"], c["class"]), []).append(c)
    for (ns, cls), members in by_class.items():
        cs += ["namespace %s" % ns, "{", "    public partial class %s" % cls, "    {"]
        for c in members:
            args = ", ".join("%s %s" % (t, n) for t, n in c["args"])
            cs.append("        [MethodImpl(MethodImplOptions.InternalCall)]")
            cs.append("        public %sextern %s %s(%s);" % ("static " if c["static"] else "", c["ret"], c["name"], args))
        cs += ["    }", "}", ""]

    os.makedirs(out_dir, exist_ok=True)
    write_if_changed(os.path.join(out_dir, table + ".gen.h"), "\n".join(h))
    write_if_changed(os.path.join(out_dir, table + ".gen.cpp"), "\n".join(cpp))
    write_if_changed(os.path.join(out_dir, table + ".gen.cs"), "\n".join(cs))


def main(argv):
    if len(argv) != 3:
        sys.stderr.write("usage: generate_bindings.py <Name>.bindings <output folder>\n")
        return 2
    try:
        generate(argv[1], argv[2])
    except (BindingError, OSError) as e:
        sys.stderr.write("generate_bindings: %s\n" % e)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
