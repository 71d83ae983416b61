// The real roots of quadratics and cubics against long-double references.
#include <gtest/gtest.h>
#include <cmath>
#include "Runtime/Math/Polynomials.h"
#include "Runtime/Math/Random.h"

TEST(Polynomials, QuadraticRootsIncludingTheNearlyLinearCase)
{
    const struct { float a, b, c; int count; float r0, r1; } cases[] = {
        {1, -3, 2, 2, 2, 1},            // (x - 1)(x - 2)
        {2, 0, -8, 2, 2, -2},
        {1, 0, 1, 0, 0, 0},             // no real roots
        {0.000009f, 2, -4, 1, 2, 0},    // |a| < 0.00001: -c / b
        {-0.000009f, 0.000001f, 1, 0, 0, 0},  // and |b| too small: none
        {1, 2, 1, 2, -1, -1},           // double root counted twice
    };
    for (const auto& c : cases)
    {
        float r0 = 99, r1 = 99;
        ASSERT_EQ(c.count, QuadraticRoots(c.a, c.b, c.c, r0, r1)) << c.a << " " << c.b << " " << c.c;
        if (c.count >= 1)
        {
            EXPECT_FLOAT_EQ(c.r0, r0);
        }
        if (c.count == 2)
        {
            EXPECT_FLOAT_EQ(c.r1, r1);
        }
    }
}

TEST(Polynomials, CubicRealRootIsARootOfTheLongDoubleCubic)
{
    Rand r(2024);
    for (int i = 0; i < 400; ++i)
    {
        const float a = RangedRandom(r, -10, 10), b = RangedRandom(r, -10, 10), c = RangedRandom(r, -10, 10);
        const long double x = CubicRealRoot(a, b, c);
        const long double value = ((x + a) * x + b) * x + c;
        // The derivative scales the residual a float root can leave.
        const long double slope = (3 * x + 2 * a) * x + b;
        EXPECT_LE(std::fabs(double(value)), 1e-5 * (1 + std::fabs(double(slope)) * (1 + std::fabs(double(x)))))
            << a << " " << b << " " << c << " -> " << double(x);
    }
    // Three real roots: (x - 1)(x - 2)(x + 3) = x³ - 7x + 6.
    const float x = CubicRealRoot(0, -7, 6);
    EXPECT_TRUE(std::fabs(x - 1) < 1e-5f || std::fabs(x - 2) < 1e-5f || std::fabs(x + 3) < 1e-5f) << x;
    // One real root: x³ + x + 2 = (x + 1)(x² - x + 2).
    EXPECT_NEAR(-1.0f, CubicRealRoot(0, 1, 2), 1e-6f);
}
