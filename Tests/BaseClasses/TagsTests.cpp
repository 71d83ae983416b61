// The tag and layer tables: built-in names, duplicate registrations, range checks.
#include "Runtime/BaseClasses/Tags.h"
#include "Tests/BaseClasses/ObjectTestEnvironment.h"

TEST(Tags, BuiltInNamesAndLookupsBothWays)
{
    RegisterDefaultTagsAndLayers();
    const struct { uint32_t tag; const char* name; } tags[] = {
        {0, "Untagged"}, {1, "Respawn"}, {2, "Finish"}, {3, "EditorOnly"}, {5, "MainCamera"}, {6, "Player"}, {7, "GameController"}};
    for (const auto& t : tags)
    {
        EXPECT_EQ(TagToString(t.tag), t.name);
        EXPECT_EQ(StringToTag(t.name), int(t.tag));
    }
    EXPECT_EQ(TagToString(4), "");
    EXPECT_EQ(StringToTag("Enemy"), -1);
    EXPECT_EQ(LayerToString(0), "Default");
    EXPECT_EQ(LayerToString(2), "Ignore Raycast");
    EXPECT_EQ(LayerToString(3), "");
    EXPECT_EQ(StringToLayer("Water"), 4);
    EXPECT_EQ(StringToLayer("Nothing"), -1);
}

TEST(Tags, DuplicatesAreLoggedAndNeverReplaced)
{
    RegisterDefaultTagsAndLayers();
    {
        LogCapture log;
        RegisterDefaultTag("Player", 20001);
        EXPECT_NE(log.Take().find("Default GameObject Tag: Player already registered"), std::string::npos);
    }
    EXPECT_EQ(StringToTag("Player"), 6);
    EXPECT_EQ(TagToString(20001), "Player") << "the user number still maps back to the name";
    {
        LogCapture log;
        RegisterDefaultTag("Boss", 1);
        EXPECT_NE(log.Take().find("Default GameObject Tag for name: Boss already registered"), std::string::npos);
    }
    EXPECT_EQ(TagToString(1), "Respawn");
    {
        LogCapture log;
        RegisterDefaultLayer(9, "Water");
        RegisterDefaultLayer(0, "Ground");
        const std::string text = log.Take();
        EXPECT_NE(text.find("Default GameObject BitMask: Water already registered"), std::string::npos);
        EXPECT_NE(text.find("Default GameObject BitMask for name: Ground already registered"), std::string::npos);
    }
    EXPECT_EQ(LayerToString(9), "Water");
    EXPECT_EQ(StringToLayer("Water"), 4);
    EXPECT_EQ(LayerToString(0), "Default");
    RegisterDefaultTagsAndLayers();
    EXPECT_EQ(TagToString(20001), "");
    EXPECT_EQ(LayerToString(9), "");
}

TEST(Tags, LayerOutOfBoundsIsAnError)
{
    for (uint32_t layer : {32u, 0xFFFFFFFFu})
    {
        LogCapture log;
        EXPECT_EQ(LayerToString(layer), "");
        EXPECT_NE(log.Take().find("Layer index out of bounds"), std::string::npos);
    }
}
