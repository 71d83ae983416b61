#pragma once
// Real roots of quadratics and cubics, for the range searches over cubic curve segments.

// The roots of a·x² + b·x + c written to r0 and r1; returns their count. With |a| < 0.00001
// the equation is taken as linear: one root −c/b when |b| > 0.00001, else none. Otherwise
// (sqrt(d) − b)/(2a) and (−b − sqrt(d))/(2a) when d = b² − 4ac ≥ 0, else none.
int QuadraticRoots(float a, float b, float c, float& r0, float& r1);

// One real root of x³ + a·x² + b·x + c (every such cubic has one), computed in double
// precision: Cardano's formula when the cubic has one real root, the trigonometric form
// (largest root) when it has three.
float CubicRealRoot(float a, float b, float c);
