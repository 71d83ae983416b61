// The generator and its samplers against goldens from an independent xorshift128
// (Tests/Math/RandomGoldens.py), the draws each sampler takes, and the edge cases of the
// integer range and the edge weights.
#include <gtest/gtest.h>
#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <vector>
#include "Runtime/Math/Random.h"
#include "Runtime/Utilities/EngineRandomGenerator.h"

namespace RandomTestsLocal
{
// One expected result of one sampler run on a freshly seeded generator. The sampler text is the
// key into Samplers() and must match it to the letter, arguments included, because at() throws for
// a key it does not find.
struct Golden
{
    UInt32 seed;
    const char* sampler;
    // A double holds both a raw 32-bit draw and a float without rounding, so one type serves all
    // samplers.
    std::vector<double> values;
    UInt32 nextDraw;  // the raw draw after the sampler: shows how many draws it took
};

// The zero z is only padding, so that Values can read two-component results as well; callers then
// ask for two values.
Vector3f ToVector(const Vector2f& v) { return Vector3f(v.x, v.y, 0.0f); }

// Reads n floats starting at the address of x, which relies on the components lying next to each
// other and limits n to 3.
std::vector<double> Values(const Vector3f& v, int n) { return std::vector<double>(&v.x, &v.x + n); }

// Gives each sampler, with its arguments fixed, a common signature that takes a generator and
// returns its numbers. The map is built on the first call and shared by later ones.
const std::map<std::string, std::function<std::vector<double>(Rand&)> >& Samplers()
{
    // Samplers that draw several times store each draw in its own local first, which fixes the
    // order of the draws that the goldens depend on.
    static const std::map<std::string, std::function<std::vector<double>(Rand&)> > s = {
        {"Get", [](Rand& r) { const double a = r.Get(), b = r.Get(), c = r.Get(); return std::vector<double>{a, b, c}; }},
        {"GetFloat", [](Rand& r) { const double a = r.GetFloat(), b = r.GetFloat(), c = r.GetFloat(); return std::vector<double>{a, b, c}; }},
        {"RangedRandom(-2, 5)", [](Rand& r) { return std::vector<double>{RangedRandom(r, -2.0f, 5.0f)}; }},
        {"RandomIntRange(-7, 20)", [](Rand& r) { const double a = RandomIntRange(r, -7, 20), b = RandomIntRange(r, 20, -7); return std::vector<double>{a, b}; }},
        {"RandomUnitVector", [](Rand& r) { return Values(RandomUnitVector(r), 3); }},
        {"RandomUnitCircle", [](Rand& r) { return Values(ToVector(RandomUnitCircle(r)), 2); }},
        {"RandomPointInsideUnitSphere", [](Rand& r) { return Values(RandomPointInsideUnitSphere(r), 3); }},
        {"RandomPointInsideUnitCircle", [](Rand& r) { return Values(ToVector(RandomPointInsideUnitCircle(r)), 2); }},
        {"RandomBarycentricCoord", [](Rand& r) { return Values(RandomBarycentricCoord(r), 3); }},
        {"RandomBarycentricCoordEdge", [](Rand& r) { return Values(RandomBarycentricCoordEdge(r), 3); }},
        {"RandomPointInsideCube(1, 2, 3)", [](Rand& r) { return Values(RandomPointInsideCube(r, Vector3f(1, 2, 3)), 3); }},
    };
    return s;
}

// Four seeds with the same eleven samplers each. A seed's "Get" row lists its first draws, which
// tells how to read nextDraw: for seed 0, 1900725046 means one draw was taken, 559298752 two and
// 107093222 three. The integer rows can be followed by hand: 1900725526 leaves 19 modulo 27, and
// -7 + 19 is 12; with the bounds swapped, 1900725046 leaves 25, and 20 - 25 is -5.
const Golden kGoldens[] = {
    {0x0, "Get", {1900725526.0, 1900725046.0, 559298752.0}, 107093222u},
    {0x0, "GetFloat", {0.5841396450996399, 0.5840824246406555, 0.6736069321632385}, 107093222u},
    {0x0, "RangedRandom(-2, 5)", {0.9110225439071655}, 1900725046u},
    {0x0, "RandomIntRange(-7, 20)", {12.0, -5.0}, 559298752u},
    {0x0, "RandomUnitVector", {-0.8513460755348206, 0.4968821704387665, -0.16827929019927979}, 559298752u},
    {0x0, "RandomUnitCircle", {-0.8634812235832214, 0.504381000995636}, 1900725046u},
    {0x0, "RandomPointInsideUnitSphere", {-0.7462912201881409, 0.4355676472187042, -0.14751386642456055}, 107093222u},
    {0x0, "RandomPointInsideUnitCircle", {-0.5568735003471375, 0.3252837359905243}, 559298752u},
    {0x0, "RandomBarycentricCoord", {0.4158603549003601, 0.4159175753593445, 0.1682220697402954}, 559298752u},
    {0x0, "RandomBarycentricCoordEdge", {0.62381911277771, 0.0, 0.37618085741996765}, 107093222u},
    {0x0, "RandomPointInsideCube(1, 2, 3)", {-0.34721386432647705, -0.33632969856262207, -0.5048379898071289}, 107093222u},
    {0x5, "Get", {2262068647.0, 3082244601.0, 2404208486.0}, 2870473994u},
    {0x5, "GetFloat", {0.6595963835716248, 0.4321891665458679, 0.603985607624054}, 2870473994u},
    {0x5, "RangedRandom(-2, 5)", {0.38282525539398193}, 3082244601u},
    {0x5, "RandomIntRange(-7, 20)", {0.0, 8.0}, 2404208486u},
    {0x5, "RandomUnitVector", {-0.8629642724990845, -0.3916742205619812, -0.3191927671432495}, 2404208486u},
    {0x5, "RandomUnitCircle", {-0.537966251373291, 0.8429663777351379}, 3082244601u},
    {0x5, "RandomPointInsideUnitSphere", {-0.7294602990150452, -0.33108067512512207, -0.2698124051094055}, 2870473994u},
    {0x5, "RandomPointInsideUnitCircle", {-0.4053749144077301, 0.6352023482322693}, 2404208486u},
    {0x5, "RandomBarycentricCoord", {0.34040361642837524, 0.5678108334541321, 0.09178555011749268}, 2404208486u},
    {0x5, "RandomBarycentricCoordEdge", {0.3862963914871216, 0.6137036085128784, 0.0}, 2870473994u},
    {0x5, "RandomPointInsideCube(1, 2, 3)", {-0.2079712152481079, 0.2712433338165283, -0.957578182220459}, 2870473994u},
    {0x1338, "Get", {963391810.0, 3442000691.0, 1431297715.0}, 3352035657u},
    {0x1338, "GetFloat", {0.8452533483505249, 0.3184570372104645, 0.6239838004112244}, 3352035657u},
    {0x1338, "RangedRandom(-2, 5)", {-0.9167734384536743}, 3442000691u},
    {0x1338, "RandomIntRange(-7, 20)", {-3.0, 18.0}, 1431297715u},
    {0x1338, "RandomUnitVector", {-0.30161771178245544, -0.6574399471282959, -0.6905066967010498}, 1431297715u},
    {0x1338, "RandomUnitCircle", {0.5633992552757263, 0.8261848092079163}, 3442000691u},
    {0x1338, "RandomPointInsideUnitSphere", {-0.2577396631240845, -0.5617983937263489, -0.5900547504425049}, 3352035657u},
    {0x1338, "RandomPointInsideUnitCircle", {0.4651177227497101, 0.6820619702339172}, 1431297715u},
    {0x1338, "RandomBarycentricCoord", {0.1547466516494751, 0.6815429925918579, 0.163710355758667}, 1431297715u},
    {0x1338, "RandomBarycentricCoordEdge", {0.49551814794540405, 0.0, 0.504481852054596}, 3352035657u},
    {0x1338, "RandomPointInsideCube(1, 2, 3)", {-0.24796760082244873, 0.7261719107627869, -2.0715198516845703}, 3352035657u},
    {0xDEADBEEF, "Get", {4196306373.0, 24924305.0, 1609791931.0}, 2922629919u},
    {0xDEADBEEF, "GetFloat", {0.2387014925479889, 0.9712088108062744, 0.9021525382995605}, 2922629919u},
    {0xDEADBEEF, "RangedRandom(-2, 5)", {3.329089879989624}, 24924305u},
    {0xDEADBEEF, "RandomIntRange(-7, 20)", {8.0, 9.0}, 1609791931u},
    {0xDEADBEEF, "RandomUnitVector", {0.8386675119400024, 0.15339218080043793, 0.5225970149040222}, 1609791931u},
    {0xDEADBEEF, "RandomUnitCircle", {0.07093143463134766, -0.9974811673164368}, 24924305u},
    {0xDEADBEEF, "RandomPointInsideUnitSphere", {0.810369610786438, 0.14821648597717285, 0.5049638152122498}, 2922629919u},
    {0xDEADBEEF, "RandomPointInsideUnitCircle", {0.012035622261464596, -0.16925227642059326}, 1609791931u},
    {0xDEADBEEF, "RandomBarycentricCoord", {0.7612985372543335, 0.028791189193725586, 0.20991027355194092}, 1609791931u},
    {0xDEADBEEF, "RandomBarycentricCoordEdge", {0.7756941318511963, 0.0, 0.2243058681488037}, 2922629919u},
    {0xDEADBEEF, "RandomPointInsideCube(1, 2, 3)", {-0.8043050765991211, -1.8848352432250977, 1.5677909851074219}, 2922629919u},
};
}

using namespace RandomTestsLocal;

TEST(Rand, SamplersDrawAsTheIndependentGeneratorDoes)
{
    for (const Golden& g : kGoldens)
    {
        // Names the row in a failure message, with the seed in hex as the table writes it.
        SCOPED_TRACE(testing::Message() << std::hex << g.seed << " " << g.sampler);
        Rand r(g.seed);
        const std::vector<double> got = Samplers().at(g.sampler)(r);
        // The loop below indexes both vectors by the size of one, so a difference in length has to
        // stop the test here.
        ASSERT_EQ(g.values.size(), got.size());
        // The tolerance is 2e-6 for values up to 1 and grows in proportion above that, so 12.0 may
        // differ by 2.4e-5.
        for (size_t i = 0; i < got.size(); ++i)
            EXPECT_NEAR(g.values[i], got[i], 2e-6 * std::max(1.0, std::fabs(g.values[i]))) << i;
        // This comparison is exact: a sampler that takes one draw too many or too few gives right
        // values but leaves the generator at another place.
        EXPECT_EQ(g.nextDraw, r.Get());
    }
}

TEST(Rand, SeedingGivesTheFourWordsOfTheRule)
{
    // The first word is the seed, and each later word is the previous one times 0x6C078965 plus 1,
    // modulo 2^32. From 5 the product is 0x21C25AEF9, which cut to 32 bits and raised by one gives
    // 0x1C25AEFA.
    const struct { UInt32 seed, x, y, z, w; } cases[] = {
        {0, 0, 1, 0x6C078966u, 0x714ACB3Fu},
        {5, 5, 0x1C25AEFAu, 0x8657D2A3u, 0x86D45550u},
    };
    for (const auto& c : cases)
    {
        const Rand r(c.seed);
        EXPECT_EQ(c.x, r.GetWord(0));
        EXPECT_EQ(c.y, r.GetWord(1));
        EXPECT_EQ(c.z, r.GetWord(2));
        EXPECT_EQ(c.w, r.GetWord(3));
    }
}

TEST(Rand, EqualIntegerBoundsDrawNothingAndNarrowRangesStayInside)
{
    Rand r(99);
    // A second generator with the same seed shows what the next draw would be if the call with
    // equal bounds took none.
    Rand untouched(99);
    EXPECT_EQ(3, RandomIntRange(r, 3, 3));
    EXPECT_EQ(untouched.Get(), r.Get());
    for (int i = 0; i < 200; ++i)
    {
        const int v = RandomIntRange(r, 0, 2);
        // The upper bound is excluded, so a range of 0 to 2 yields two values.
        EXPECT_TRUE(v == 0 || v == 1) << v;
    }
    // A zero float draw gives max exactly, a draw of one gives min.
    Rand zero;
    // Shifts and xors of zero words give zero again, so this state draws nothing but zeros. Ranges
    // are counted down from max: the golden draw of 0.58414 becomes 5 - 7 * 0.58414, about
    // 0.91102.
    zero.SetState(0, 0, 0, 0);
    EXPECT_EQ(5.0f, RangedRandom(zero, -2.0f, 5.0f));
}

TEST(Rand, EdgeWeightsHitEachEdgeAboutAThirdOfTheTimeWithOneZeroWeight)
{
    Rand r(0x5EED);
    int hits[3] = {0, 0, 0};
    const int kDraws = 6000;
    for (int i = 0; i < kDraws; ++i)
    {
        // A zero weight at index k puts the point on the edge opposite corner k, so counting zeros
        // by index counts the edges hit.
        const Vector3f b = RandomBarycentricCoordEdge(r);
        int zeros = 0;
        for (int k = 0; k < 3; ++k)
        {
            EXPECT_GE(b[k], 0.0f);
            // The comparison with zero is exact on purpose: a point on an edge has a weight of
            // exactly 0, not merely a small one.
            if (b[k] == 0.0f)
            {
                ++hits[k];
                ++zeros;
            }
        }
        EXPECT_EQ(1, zeros) << b.x << " " << b.y << " " << b.z;
        EXPECT_NEAR(1.0f, b.x + b.y + b.z, 1e-5f);
    }
    // Each edge is expected 2000 times, give or take 300. The standard deviation for 6000 draws is
    // about 37, so the margin is wide, and the fixed seed makes each run count the same.
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(kDraws / 3, hits[k], kDraws / 20) << k;
}

TEST(Rand, TheCubeSamplerOverTheEngineGeneratorMatchesTheOneOverRand)
{
    // Cloth draws from engine generator 1 (seed 1); the same seed in a Rand gives the same points.
    ResetEngineRandomGenerators();
    Rand r(1);
    for (int i = 0; i < 4; ++i)
    {
        // Both generators keep their state between rounds, so the later rounds also show that they
        // advance by the same number of draws.
        const Vector3f a = RandomPointInsideCube(GetEngineRandomGenerator(1), Vector3f(1, 2, 3));
        const Vector3f b = RandomPointInsideCube(r, Vector3f(1, 2, 3));
        EXPECT_EQ(a, b) << i;
    }
    // The engine generators are shared by the whole process; resetting them again lets later tests
    // start from their seeds.
    ResetEngineRandomGenerators();
}
