#!/usr/bin/env python3
"""Generates both sides of a table of internal calls from one description, so the
native functions and their managed declarations never disagree.

    generate_bindings.py <Name>.bindings <output folder>

writes <Name>Bindings.gen.h (declarations of the hand-written native bodies and of
the registration function), <Name>Bindings.gen.cpp (one generated entry point per
call, the registration table: managed names, a null terminator, the parallel entry
points, and Register<Name>Bindings()) and <Name>Bindings.gen.cs (the managed class
with one extern declaration per call; get_X/set_X pairs become the property X).

Description format (one statement per line, '#' starts a comment):

    namespace VornaEngine
    table Camera                             # routine names RegisterCameraBindings, GetCameraBindingsTable
                                             # (default: the file's name); a named table may hold no calls
    source Runtime/ExportGenerated/Avatar    # the file name the guard's error line names (default: the
                                             # generated file's own), with a line per guarded call
    include Runtime/Graphics/Transform.h     # headers the bodies' types need
    engine Transform Transform               # managed engine class -> native class
    struct Vector3 Vector3f                  # managed value type -> native type
    class Transform native Transform         # instances of this class are Transforms
    class RectOffset record RectOffset       # the wrapper's first field holds a RectOffset* (a
                                             # native record, no engine object); 0 reads as null
    class Quaternion value                   # a managed value type (static calls only)
      int GetChildCount()                    # instance call
      static float Scale(float f)            # static call
      unguarded static int Count()           # no main-thread guard
      guard=get_gravity static void INTERNAL_set_gravity(ref Vector3 value)  # guard text of another member
      line=15 bool get_isValid()             # the line the guard's error names (with "source")
      selflast void CopyFrom(Camera other)   # self unresolved (MonoObject*): the body checks its
                                             # arguments first, then GetNativeObjectOrThrow
      inline void INTERNAL_set_position(ref Vector3 value)  # the body is an inline function of an
                                             # included header: the entry point carries it, no call
      void INTERNAL_get_position(out Vector3 value)
      static void Corners(out Vector3[] points)  # an out array of numbers or structs: MonoArray*& (the body makes it)
    static void OrthoNormalize(inout Vector3 a)  # a managed ref the body may change
    static bool Invert(out float angle)          # out and inout also take the number types
      void Serialize(inout string value)     # a managed string the body may replace: MonoString*&
      void Call(string name, object[] args)  # an object array: MonoArray*
      unguarded void .ctor()                 # the managed constructor (body: Class_ctor)
      void .ctor(string url, int version)    # one with arguments, which may be guarded
      Transform Find(string name)
      void set_target(id Rigidbody value)    # an engine object passed as its instance ID (int32_t), not
                                             # dereferenced nor tested for its class (0 for null)
    handle Coroutine                         # managed class passed as MonoObject* unchanged
    enum ThreadPriority                      # managed enumeration passed as its int value

Each generated entry point runs, in order: the main-thread guard (unless
"unguarded": the error line naming the method and System.ArgumentException with
the same text); for instance calls the null check of self and, with "native", the
native object of the expected class, with "record", the record address in the wrapper's first
field (System.NullReferenceException with an empty message when either is missing); the arguments' conversion (strings as ICallString,
engine objects as native pointers, value types by reference); the body; the result's
conversion (engine objects to wrappers, strings to managed strings). Exceptions are
raised from the entry point only, where no object with a destructor is alive.

The hand-written body of "Class.Method" is named Class_Method and receives, for an
instance call, the native object by reference (or MonoObject* self without
"native"), then the converted arguments. Managed types and their native form:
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
    "string": "ICallString (argument) / EngineString (result)",
    "object": "MonoObject*",
    "Object": "MonoObject*",
    "Type": "MonoReflectionType*",
    # A managed string passed and returned unchanged, so that the body can answer null.
    "nullablestring": "MonoString*",
}
__doc__ += "\n".join("    %-8s %s" % kv for kv in TYPES.items()) + "\n"
__doc__ += "    engine   the declared native class: Native* (null allowed)\n"
__doc__ += "    struct   const Native& (ref) or Native& (out, inout; also for the number types); a result by value\n"
__doc__ += ("    T[]      MonoArray* (results: an array of any type above or of a struct, made by the body; arguments: arrays\n"
            "             of numbers, strings, structs, engine objects or handle classes); T[,] and T[,,] likewise\n")
__doc__ += "    handle   MonoObject* (a managed class that is no engine object, such as IEnumerator)\n"
__doc__ += "    enum     int32_t (a managed enumeration of int values)\n"

IDENT = r"[A-Za-z_][A-Za-z0-9_]*"
CALL = re.compile(r"^((?:(?:static|unguarded|selflast|inline|guard=" + IDENT + r"|line=[0-9]+)\s+)*)(" + IDENT + r"(?:\[,*\])?)\s+(" + IDENT + r"|\.ctor)\s*\((.*)\)$")
# Array types: one-dimensional "T[]" or rectangular "T[,]", "T[,,]".
ARRAY = re.compile(r"^(" + IDENT + r")\[,*\]$")
GUARD_TEXT = ("  can only be called from the main thread.\\n"
              "Constructors and field initializers will be executed from the loading thread when loading a scene.\\n"
              "Don't use this function in the constructor or field initializers, instead move initialization code "
              "to the Awake or Start function.")


class BindingError(Exception):
    pass


def parse(path):
    ENUMS.clear()
    HANDLES.clear()
    namespace = None
    cls = None
    native = None
    record = False
    value = False
    engines = {}
    structs = {}
    includes = []
    calls = []
    seen = set()
    table = None
    source = None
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
            if words[0] == "table" and len(words) == 2 and re.fullmatch(IDENT, words[1]):
                table = words[1]
                continue
            if words[0] == "source" and len(words) == 2 and re.fullmatch(r"[A-Za-z0-9_./]+", words[1]):
                source = words[1]
                continue
            if words[0] == "include" and len(words) == 2:
                includes.append(words[1])
                continue
            if words[0] == "handle" and len(words) == 2 and re.fullmatch(IDENT, words[1]):
                TYPES[words[1]] = "MonoObject*"
                HANDLES.add(words[1])
                continue
            if words[0] == "enum" and len(words) == 2 and re.fullmatch(IDENT, words[1]):
                TYPES[words[1]] = "int32_t"
                ENUMS.add(words[1])
                continue
            if (words[0] in ("engine", "struct") and len(words) == 3 and re.fullmatch(IDENT, words[1])
                    and re.fullmatch(IDENT + r"(?:::" + IDENT + r")*", words[2])):
                (engines if words[0] == "engine" else structs)[words[1]] = words[2]
                continue
            if words[0] == "class" and len(words) == 3 and words[2] == "value" and re.fullmatch(IDENT, words[1]):
                cls = words[1]
                native = None
                record = False
                value = True
                continue
            if words[0] == "class" and len(words) in (2, 4) and re.fullmatch(IDENT, words[1]):
                cls = words[1]
                native = None
                record = False
                value = False
                if len(words) == 4:
                    if words[2] not in ("native", "record") or not re.fullmatch(IDENT + r"(?:::" + IDENT + r")*", words[3]):
                        raise BindingError("%s: expected 'class <Name> native|record <NativeClass>'" % where)
                    native = words[3]
                    record = words[2] == "record"
                continue
            m = CALL.match(line)
            if not m:
                raise BindingError("%s: cannot read '%s'" % (where, line))
            if namespace is None or cls is None:
                raise BindingError("%s: a call needs a namespace and a class before it" % where)
            modifiers = m.group(1).split()
            guard_names = [w[len("guard="):] for w in modifiers if w.startswith("guard=")]
            if len(guard_names) > 1 or guard_names and "unguarded" in modifiers:
                raise BindingError("%s: one guard per call" % where)
            lines = [int(w[len("line="):]) for w in modifiers if w.startswith("line=")]
            if len(lines) > 1 or lines and "unguarded" in modifiers:
                raise BindingError("%s: one line per guarded call" % where)
            if (source is None) != (not lines) and "unguarded" not in modifiers:
                raise BindingError("%s: a guarded call names its line exactly when the table names its source" % where)
            ret, name, params = m.group(2), m.group(3), m.group(4).strip()
            element = ARRAY.match(ret).group(1) if ARRAY.match(ret) else None
            if element is not None and (element == "void" or element not in TYPES and element not in engines
                                        and element not in structs):
                raise BindingError("%s: unknown array element type '%s'" % (where, element))
            if element is None and ret not in TYPES and ret not in engines and ret not in structs:
                raise BindingError("%s: unknown type '%s'" % (where, ret))
            args = []
            if params:
                # Commas inside the brackets of a rectangular array type do not separate parameters.
                for p in re.split(r",(?![^\[]*\])", params):
                    parts = p.split()
                    mode = None
                    if len(parts) == 3 and parts[0] in ("ref", "out", "inout", "id"):
                        mode = parts.pop(0)
                    if mode == "id":
                        if len(parts) != 2 or parts[0] not in engines or not re.fullmatch(IDENT, parts[1]):
                            raise BindingError("%s: 'id' needs an engine class: '%s'" % (where, p.strip()))
                        args.append((mode, parts[0], parts[1]))
                        continue
                    if len(parts) != 2 or not re.fullmatch(IDENT, parts[1]):
                        raise BindingError("%s: bad parameter '%s'" % (where, p.strip()))
                    t = parts[0]
                    e = ARRAY.match(t).group(1) if ARRAY.match(t) else None
                    if mode is None and e is not None and (e in NUMBERS or e in structs or e in engines
                                                           or e in ("string", "object") or e in HANDLES):
                        args.append((mode, t, parts[1]))
                        continue
                    if mode == "out" and t.endswith("[]") and (t[:-2] in NUMBERS or t[:-2] in structs):
                        # A managed array the body creates and hands back through the reference.
                        args.append((mode, t, parts[1]))
                        continue
                    if mode == "inout" and t == "string":
                        # A managed string the body may replace (MonoString*&; store through
                        # StoreScriptingReference).
                        args.append((mode, t, parts[1]))
                        continue
                    if mode is not None and t not in structs and (mode == "ref" or t not in NUMBERS):
                        raise BindingError("%s: '%s' needs a struct type" % (where, p.strip()))
                    if mode is None and (t not in TYPES and t not in engines or t == "void"):
                        raise BindingError("%s: bad parameter '%s'" % (where, p.strip()))
                    args.append((mode, t, parts[1]))
            if "selflast" in modifiers and ("static" in modifiers or native is None or record or name == ".ctor"):
                raise BindingError("%s: 'selflast' is for instance calls of a native class" % where)
            if value and "static" not in modifiers:
                raise BindingError("%s: a value type's calls are static" % where)
            if name == ".ctor" and (ret != "void" or "static" in modifiers or ("unguarded" not in modifiers and not params)):
                raise BindingError("%s: a constructor is 'unguarded void .ctor()' or 'void .ctor(<arguments>)'" % where)
            key = (namespace, cls, name)
            if key in seen:
                raise BindingError("%s: %s.%s is declared twice (overloads are not supported)" % (where, cls, name))
            seen.add(key)
            calls.append({"namespace": namespace, "class": cls, "name": name, "native": native, "record": record,
                          "static": "static" in modifiers, "selflast": "selflast" in modifiers, "guarded": "unguarded" not in modifiers,
                          "inline": "inline" in modifiers,
                          "guard_name": guard_names[0] if guard_names else name, "value": value,
                          "source": source, "line": lines[0] if lines else None,
                          "ret": ret, "args": args})
    if not calls and table is None:
        raise BindingError("%s: no internal calls" % path)
    return calls, engines, structs, includes, table


def short_name(call):
    return "ctor" if call["name"] == ".ctor" else call["name"]


def body_name(call):
    return "%s_%s" % (call["class"], short_name(call))


def entry_name(call):
    return "%s_%s_ICall" % (call["class"], short_name(call))


# Types that out and inout also pass by pointer.
NUMBERS = ("bool", "int", "uint", "long", "ulong", "short", "ushort", "byte", "char", "float", "double")


def pointee(t, structs):
    if t == "string":
        return "MonoString*"
    return structs[t] if t in structs else TYPES[t]


def raw_type(t, engines, mode=None, structs=None):
    """The type the runtime passes or expects."""
    if ARRAY.match(t):
        return "MonoArray**" if mode == "out" else "MonoArray*"
    if mode == "id":
        return "MonoObject*"
    if mode is not None:
        return "%s*" % pointee(t, structs)
    if t == "string":
        return "MonoString*"
    if t in engines:
        return "MonoObject*"
    if t in structs:
        return structs[t]
    return TYPES[t]


def body_param(mode, t, name, engines, structs):
    if ARRAY.match(t):
        return "MonoArray*& %s" % name if mode == "out" else "MonoArray* %s" % name
    if mode == "id":
        return "int32_t %s" % name
    if mode == "ref":
        return "const %s& %s" % (structs[t], name)
    if mode in ("out", "inout"):
        return "%s& %s" % (pointee(t, structs), name)
    if t == "string":
        return "ICallString %s" % name
    if t in engines:
        return "%s* %s" % (engines[t], name)
    return "%s %s" % (TYPES[t], name)


def body_return(t, engines, structs):
    if ARRAY.match(t):
        return "MonoArray*"
    if t == "string":
        return "EngineString"
    if t in engines:
        return "%s*" % engines[t]
    if t in structs:
        return structs[t]
    return TYPES[t]


def body_params(call, engines, structs):
    params = []
    if call["name"] == ".ctor":
        params.append("MonoObject* self")
    elif not call["static"]:
        params.append("%s& self" % call["native"] if call["native"] and not call["selflast"] else "MonoObject* self")
    params += [body_param(mode, t, n, engines, structs) for mode, t, n in call["args"]]
    return ", ".join(params) if params else "void"


def entry_source(call, engines, structs):
    params = [] if call["static"] else ["MonoObject* self_"]
    params += ["%s %s_" % (raw_type(t, engines, mode, structs), n) for mode, t, n in call["args"]]
    lines = ["static %s %s(%s)" % (raw_type(call["ret"], engines, None, structs), entry_name(call), ", ".join(params) or "void"), "{"]
    if call["guarded"]:
        lines.append('    static const char kOffMainThread[] = "%s%s";' % (call["guard_name"], GUARD_TEXT))
        lines.append("    if (!Thread::CurrentThreadIsMainThread())")
        if call["source"] is not None:
            lines.append('        RaiseOffMainThread(kOffMainThread, "%s", %d);' % (call["source"], call["line"]))
        else:
            lines.append("        RaiseOffMainThread(kOffMainThread, __FILE__, __LINE__);")
    args = []
    if call["name"] == ".ctor":
        # The new managed object as it is: constructors check and resolve nothing.
        args.append("self_")
    elif call["selflast"]:
        # The body checks its arguments before it resolves self, and raises itself.
        args.append("self_")
    elif not call["static"]:
        lines.append("    if (self_ == nullptr)")
        lines.append("        RaiseNullExceptionObject(self_);")
        if call["record"]:
            lines.append("    %s* self = static_cast<%s*>(ScriptingObjectNativePtr(self_));" % (call["native"], call["native"]))
            lines.append("    if (self == nullptr)")
            lines.append("        RaiseNullExceptionObject(self_);")
            args.append("*self")
        elif call["native"]:
            lines.append("    %s* self = ScriptingObjectToObject<%s>(self_);" % (call["native"], call["native"]))
            lines.append("    if (self == nullptr)")
            lines.append("        RaiseNullExceptionObject(self_);")
            args.append("*self")
        else:
            args.append("self_")
    for mode, t, n in call["args"]:
        if mode == "id":
            args.append("GetScriptingObjectInstanceID(%s_)" % n)
        elif mode is not None:
            args.append("*%s_" % n)
        elif t == "string":
            args.append("ICallString{ %s_ }" % n)
        elif t in engines:
            args.append("ScriptingObjectToObject<%s>(%s_)" % (engines[t], n))
        else:
            args.append("%s_" % n)
    invoke = "%s(%s)" % (body_name(call), ", ".join(args))
    ret = call["ret"]
    if ret == "void":
        lines.append("    %s;" % invoke)
    elif ret == "string":
        lines.append("    return CreateScriptingString(%s.c_str());" % invoke)
    elif ret in engines:
        lines.append("    return ObjectToScriptingObjectImpl2(%s);" % invoke)
    else:
        lines.append("    return %s;" % invoke)
    lines.append("}")
    return lines


# Engine classes, value types and enumerations are named whole in the managed declarations.
MANAGED_QUALIFIED = set()
ENUMS = set()
HANDLES = set()


def managed_type(t):
    m = ARRAY.match(t)
    if m:
        return managed_type(m.group(1)) + t[len(m.group(1)):]
    if t == "nullablestring":
        return "string"
    return "global::VornaEngine." + t if t in MANAGED_QUALIFIED else t


def managed_params(call):
    out = []
    for mode, t, n in call["args"]:
        keyword = "ref" if mode == "inout" else mode
        if mode == "id":
            keyword = None
        out.append(("%s %s %s" % (keyword, managed_type(t), n)) if keyword else ("%s %s" % (managed_type(t), n)))
    return ", ".join(out)


def managed_members(members):
    """Extern declarations; get_X/set_X without parameters beyond the value become the property X."""
    out = []
    props = {}
    for c in members:
        m = re.fullmatch(r"(get|set)_(" + IDENT + ")", c["name"])
        if m and ((m.group(1) == "get" and not c["args"] and c["ret"] != "void") or
                  (m.group(1) == "set" and len(c["args"]) == 1 and c["args"][0][0] in (None, "id") and c["ret"] == "void")):
            props.setdefault(m.group(2), {})[m.group(1)] = c
    done = set()
    for c in members:
        m = re.fullmatch(r"(get|set)_(" + IDENT + ")", c["name"])
        if m and m.group(2) in props and m.group(1) in props[m.group(2)]:
            prop = m.group(2)
            if prop in done:
                continue
            done.add(prop)
            accessors = props[prop]
            first = accessors.get("get") or accessors["set"]
            t = first["ret"] if "get" in accessors else first["args"][0][1]
            parts = []
            for kind in ("get", "set"):
                if kind in accessors:
                    parts.append("[MethodImpl(MethodImplOptions.InternalCall)] %s;" % kind)
            out.append("        public %sextern %s %s { %s }" % ("static " if first["static"] else "", managed_type(t), prop,
                                                             " ".join(parts)))
            continue
        out.append("        [MethodImpl(MethodImplOptions.InternalCall)]")
        if c["name"] == ".ctor":
            out.append("        public extern %s(%s);" % (c["class"], managed_params(c)))
            continue
        out.append("        public %sextern %s %s(%s);" % ("static " if c["static"] else "", managed_type(c["ret"]), c["name"],
                                                        managed_params(c)))
    return out


def write_if_changed(path, text):
    if os.path.exists(path):
        with open(path, encoding="utf-8") as f:
            if f.read() == text:
                return
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


def generate(desc, out_dir):
    calls, engines, structs, includes, routine = parse(desc)
    MANAGED_QUALIFIED.clear()
    MANAGED_QUALIFIED.update(engines.keys(), structs.keys(), ENUMS)
    base = os.path.splitext(os.path.basename(desc))[0]
    table = (routine or base) + "Bindings"
    output = base + "Bindings"
    source = os.path.basename(desc)

    h = ["#pragma once", "// Generated from %s; edit the description, not this file." % source,
         "#include <cstdint>", '#include "PlatformDependent/Win/MonoFunctions.h"',
         '#include "Runtime/BaseClasses/InternalCallRegistry.h"', '#include "Runtime/Scripting/ScriptingStrings.h"']
    h += ['#include "%s"' % i for i in includes]
    h.append("")
    for c in calls:
        h.append("// %s.%s::%s" % (c["namespace"], c["class"], c["name"]))
        h.append("%s%s %s(%s);" % ("inline " if c["inline"] else "", body_return(c["ret"], engines, structs),
                                   body_name(c), body_params(c, engines, structs)))
    h += ["", "// Registers every call of this table with the runtime, in table order.",
          "void Register%s();" % table,
          "// The table for the start-up registration (SetInternalCallTable).",
          "const InternalCallTable& Get%sTable();" % table, ""]

    cpp = ["// Generated from %s; edit the description, not this file." % source,
           '#include "%s.gen.h"' % output, '#include "PlatformDependent/Win/MonoLoader.h"',
           '#include "Runtime/Scripting/ScriptingBindingGuard.h"',
           '#include "Runtime/Scripting/ScriptingExceptions.h"',
           '#include "Runtime/Scripting/ScriptingObjectLayout.h"',
           '#include "Runtime/Scripting/ScriptingObjectWrapper.h"', '#include "Runtime/Threads/Thread.h"', ""]
    for c in calls:
        cpp += entry_source(c, engines, structs) + [""]
    cpp += ["static const char* const k%sNames[] = {" % table]
    cpp += ['    "%s.%s::%s",' % (c["namespace"], c["class"], c["name"]) for c in calls]
    cpp += ["    nullptr,", "};", "", "static const void* const k%sFunctions[] = {" % table]
    cpp += ["    reinterpret_cast<const void*>(&%s)," % entry_name(c) for c in calls]
    if not calls:
        cpp += ["    nullptr,  // a table without calls still has its terminator's slot"]
    cpp += ["};", "", "void Register%s()" % table, "{",
            "    for (int i = 0; k%sNames[i] != nullptr; ++i)" % table,
            "        mono_add_internal_call(k%sNames[i], k%sFunctions[i]);" % (table, table), "}", "",
            "const InternalCallTable& Get%sTable()" % table, "{",
            "    static const InternalCallTable table = { k%sNames, k%sFunctions };" % (table, table),
            "    return table;", "}", ""]

    cs = ["// Generated from %s; edit the description, not this file." % source,
          "using System;", "using System.Collections;", "using System.Runtime.CompilerServices;", ""]
    by_class = {}
    for c in calls:
        by_class.setdefault((c["namespace"], c["class"]), []).append(c)
    for (ns, cls), members in by_class.items():
        kind = "struct" if members[0]["value"] else "class"
        cs += ["namespace %s" % ns, "{", "    public partial %s %s" % (kind, cls), "    {"]
        cs += managed_members(members)
        cs += ["    }", "}", ""]

    os.makedirs(out_dir, exist_ok=True)
    write_if_changed(os.path.join(out_dir, output + ".gen.h"), "\n".join(h))
    write_if_changed(os.path.join(out_dir, output + ".gen.cpp"), "\n".join(cpp))
    write_if_changed(os.path.join(out_dir, output + ".gen.cs"), "\n".join(cs))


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
