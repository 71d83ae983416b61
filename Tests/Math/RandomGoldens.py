#!/usr/bin/env python3
"""Writes the seeded goldens of Tests/Math/RandomTests.cpp from an xorshift128 of its own.

Floats are rounded to single precision after each step as the engine computes them; values
that pass through sin, cos, sqrt or pow are compared with a small tolerance by the test."""
import math
import struct


def f32(x):
    return struct.unpack('<f', struct.pack('<f', x))[0]


class Xorshift:
    def __init__(self, seed):
        m = 0xFFFFFFFF
        self.x = seed & m
        self.y = (self.x * 1812433253 + 1) & m
        self.z = (self.y * 1812433253 + 1) & m
        self.w = (self.z * 1812433253 + 1) & m

    def get(self):
        m = 0xFFFFFFFF
        t = (self.x ^ (self.x << 11)) & m
        self.x, self.y, self.z = self.y, self.z, self.w
        self.w = (self.w ^ (self.w >> 19) ^ t ^ (t >> 8)) & m
        return self.w

    def get_float(self):
        return f32((self.get() & 0x7FFFFF) * f32(1.0 / 8388607.0))


TWO_PI = f32(6.2831855)


def unit_vector(r):
    z = f32(1.0 - f32(2.0 * r.get_float()))
    radius = f32(math.sqrt(f32(1.0 - f32(z * z))))
    angle = f32(f32(1.0 - r.get_float()) * TWO_PI)
    return (f32(math.cos(angle) * radius), f32(math.sin(angle) * radius), z)


def on_circle(r):
    angle = f32(f32(1.0 - r.get_float()) * TWO_PI)
    return (f32(math.cos(angle)), f32(math.sin(angle)))


def inside_sphere(r):
    v = unit_vector(r)
    s = f32(f32(r.get_float()) ** f32(0.33333334))
    return tuple(f32(c * s) for c in v)


def inside_circle(r):
    c = on_circle(r)
    s = f32(math.sqrt(f32(1.0 - r.get_float())))
    return tuple(f32(v * s) for v in c)


def ranged(r, lo, hi):
    u = r.get_float()
    return f32(f32(f32(1.0 - u) * hi) + f32(u * lo))


def int_range(r, lo, hi):
    if lo == hi:
        return lo
    if lo < hi:
        return lo + r.get() % (hi - lo)
    return lo - r.get() % (lo - hi)


def barycentric(r):
    u = r.get_float()
    v = r.get_float()
    if f32(u + v) > 1.0:
        u, v = f32(1.0 - u), f32(1.0 - v)
    return (u, v, f32(f32(1.0 - u) - v))


def barycentric_edge(r):
    u, v, w = barycentric(r)
    k = int_range(r, 0, 3)
    if k == 0:
        return (0.0, f32(v + f32(u * 0.5)), f32(w + f32(u * 0.5)))
    if k == 1:
        return (f32(u + f32(v * 0.5)), 0.0, f32(w + f32(v * 0.5)))
    return (f32(u + f32(w * 0.5)), f32(v + f32(w * 0.5)), 0.0)


def inside_cube(r, e):
    c = [0.0, 0.0, 0.0]
    for i in (2, 1, 0):
        f = r.get_float()
        c[i] = f32(f32(e[i] * f32(1.0 - f)) - f32(e[i] * f))
    return tuple(c)


def fmt(values):
    return ', '.join(repr(float(v)) for v in values)


SAMPLERS = [
    ('Get', lambda r: (r.get(), r.get(), r.get())),
    ('GetFloat', lambda r: (r.get_float(), r.get_float(), r.get_float())),
    ('RangedRandom(-2, 5)', lambda r: (ranged(r, -2.0, 5.0),)),
    ('RandomIntRange(-7, 20)', lambda r: (int_range(r, -7, 20), int_range(r, 20, -7))),
    ('RandomUnitVector', unit_vector),
    ('RandomUnitCircle', on_circle),
    ('RandomPointInsideUnitSphere', inside_sphere),
    ('RandomPointInsideUnitCircle', inside_circle),
    ('RandomBarycentricCoord', barycentric),
    ('RandomBarycentricCoordEdge', barycentric_edge),
    ('RandomPointInsideCube(1, 2, 3)', lambda r: inside_cube(r, (1.0, 2.0, 3.0))),
]

for seed in (0, 5, 0x1338, 0xDEADBEEF):
    for name, sampler in SAMPLERS:
        r = Xorshift(seed)
        first = sampler(r)
        # The draw after the sampler shows how many draws it took.
        print('    {0x%X, "%s", {%s}, %du},' % (seed, name, fmt(first), r.get()))
