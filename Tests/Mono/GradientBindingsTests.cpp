// VornaEngine.Gradient reached from C#: evaluation clamped to the key range, the key lists the
// gradient refuses (with nothing changed) or reshapes, a gradient without its native object, and
// every call on a thread other than the main one.
#include <gtest/gtest.h>
#include <string>
#include "Tests/Mono/BindingCallTest.h"
#include "Tests/Utilities/LogCapture.h"

namespace
{
// Runs static C# methods of GradientCalls. The colours come back as "r,g,b,a" in bytes, which
// keeps rounding visible in the expected texts.
class GradientBindingsTest : public BindingCallTest
{
protected:
    GradientBindingsTest() : BindingCallTest("GradientCalls") {}
    // Has the script apply the key list of that name and returns the gradient's colours at three
    // times.
    std::string Keys(const char* which)
    {
        void* arguments[] = { CreateScriptingString(which) };
        return Call("Keys", arguments);
    }
};
}  // namespace

TEST_F(GradientBindingsTest, AFreshGradientIsOpaqueWhiteAndTimesOutsideTheKeysClamp)
{
    // The second group runs from opaque black to red with alpha 128. Halfway, red is 127.5 and
    // alpha (255 + 128) / 2 = 191.5, which read 127 and 191. The first two and the last two
    // colours agree because times outside the keys clamp.
    EXPECT_EQ(Call("Evaluate", nullptr), "255,255,255,255 255,255,255,255 255,255,255,255 | "
                                         "0,0,0,255 0,0,0,255 127,0,0,191 255,0,0,128 255,0,0,128");
}

TEST_F(GradientBindingsTest, KeyListsAreRefusedWithTheirMessageOrReshaped)
{
    // The colours before the key list is applied. A refused list has to give exactly these.
    const char* const kUnchanged = "0,0,0,255 127,0,0,191 255,0,0,128";
    struct Case { const char* which; const char* answer; const char* message; };
    // Nine keys or a null array are refused with a message, and eight are accepted. Unsorted,
    // single and empty lists pass silently; a single key colours the whole range, and an empty
    // list reads opaque black.
    const Case cases[] = {
        { "nine", kUnchanged, "Max number of color keys is 8 (given 9)" },
        { "eight", "0,255,0,255 0,255,0,255 0,255,0,255", nullptr },
        { "nineAlpha", kUnchanged, "Max number of alpha keys is 8 (given 9)" },
        { "nullColor", kUnchanged, "SetKeys: Invalid input ColorKey array" },
        { "nullAlpha", kUnchanged, "SetKeys: Invalid input AlphaKey array" },
        { "unsorted", "0,255,0,255 0,127,127,255 0,0,255,255", nullptr },
        { "one", "0,0,255,255 0,0,255,255 0,0,255,255", nullptr },
        { "empty", "0,0,0,255 0,0,0,255 0,0,0,255", nullptr },
    };
    for (const Case& c : cases)
    {
        LogCapture log;
        EXPECT_EQ(Keys(c.which), c.answer) << c.which;
        if (c.message != nullptr)
        {
            EXPECT_TRUE(log.Contains(c.message)) << c.which << ": " << log.Text();
        }
        else
        {
            // An accepted list must log nothing at all.
            EXPECT_EQ(log.Text(), "") << c.which;
        }
    }
}

TEST_F(GradientBindingsTest, AGradientWithoutItsNativeObjectRaisesEvenForTimesOutOfRange)
{
    EXPECT_EQ(Call("AfterCleanup", nullptr), "NRE[] NRE[]");
}

TEST_F(GradientBindingsTest, EveryCallRunsOffTheMainThread)
{
    LogCapture log;
    // The colour shows that the calls did their work on the other thread, and the empty log that
    // none of them complained about it.
    EXPECT_EQ(Call("OffMainThread", nullptr), "255,0,0,128");
    EXPECT_EQ(log.Text(), "");
}
