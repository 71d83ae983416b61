/*
 * Checks how an argument array is searched for options, first on a local store that was given
 * nothing and then through the process-wide functions. SetCommandLineArguments replaces what the
 * previous call installed, so each expectation depends on the latest call alone. An option matches
 * a whole entry made of one dash and the name, whatever its case, and its values are the entries
 * up to the next one that starts with a dash.
 */
#include <gtest/gtest.h>
#include "Runtime/Utilities/CommandLineArgumentStore.h"

namespace
{
// The store borrows its array: every case keeps its arguments in static storage.
EngineStringVector Strings(std::initializer_list<const char*> texts)
{
    EngineStringVector v;
    for (const char* t : texts)
        v.emplace_back(t);
    return v;
}
}

TEST(CommandLineArgumentStore, EmptyStoreAnswersFalseAndIsInteractive)
{
    CommandLineArgumentStore store;
    EXPECT_FALSE(store.Has("batchmode"));
    EXPECT_TRUE(store.Values("logfile").empty());
    EXPECT_FALSE(store.InBatchMode());
    EXPECT_FALSE(store.IsAutomated());
}

TEST(CommandLineArgumentStore, OptionValues)
{
    static const char* argv[] = {"/path/Player", "-logfile", "one", "two", "-nolog"};
    SetCommandLineArguments(5, argv);
    EXPECT_EQ(Strings({"one", "two"}), GetCommandLineValues("logfile"));
    EXPECT_EQ("one", GetFirstCommandLineValue("logfile"));
    EXPECT_TRUE(GetCommandLineValues("nolog").empty());
    // An option without values and an absent one both read as an empty string here, so presence
    // has to be asked through HasCommandLineArgument.
    EXPECT_EQ("", GetFirstCommandLineValue("nolog"));
    EXPECT_TRUE(HasCommandLineArgument("nolog"));
    EXPECT_TRUE(HasCommandLineArgument("LogFile"));
    // "one" stands in the array only as a value without a dash, and "log" is only the start of
    // "-logfile"; neither counts as an option.
    EXPECT_FALSE(HasCommandLineArgument("one"));
    EXPECT_FALSE(HasCommandLineArgument("log"));
    EXPECT_TRUE(IsInteractive());
    EXPECT_FALSE(InBatchMode());
}

TEST(CommandLineArgumentStore, CaseTable)
{
    struct Case
    {
        const char* name;
        int argc;
        const char* argv[6];
        const char* option;
        bool present;
        // The cases array is static, which also keeps the backing array of each list alive; a list
        // that outlived its backing array would dangle.
        std::initializer_list<const char*> values;
    };
    // In the negative number row, reading after "-x" takes "1" and stops at "-5", because a
    // leading dash ends the list whatever follows it.
    static const Case cases[] = {
        {"twice: first occurrence only", 6, {"p", "-x", "a", "-x", "b", "c"}, "x", true, {"a"}},
        {"option last", 2, {"p", "-x"}, "x", true, {}},
        {"followed by option", 3, {"p", "-x", "-y"}, "x", true, {}},
        {"negative number ends list", 4, {"p", "-x", "1", "-5"}, "x", true, {"1"}},
        {"entry 0 compared", 2, {"-x", "v"}, "x", true, {"v"}},
        {"two dashes", 2, {"p", "--x"}, "x", false, {}},
        {"slash", 2, {"p", "/x"}, "x", false, {}},
        {"appended value", 2, {"p", "-x=1"}, "x", false, {}},
        {"mixed case", 3, {"p", "-SCREEN-Width", "800"}, "screen-width", true, {"800"}},
        {"empty value kept", 3, {"p", "-x", ""}, "x", true, {""}},
    };
    for (const Case& c : cases)
    {
        SetCommandLineArguments(c.argc, c.argv);
        EXPECT_EQ(c.present, HasCommandLineArgument(c.option)) << c.name;
        EngineStringVector expected;
        for (const char* v : c.values)
            expected.emplace_back(v);
        // Compared for absent options too, which must give an empty vector.
        EXPECT_EQ(expected, GetCommandLineValues(c.option)) << c.name;
    }
}

TEST(CommandLineArgumentStore, BatchAndAutomatedFlags)
{
    static const char* batch[] = {"p", "-BatchMode"};
    static const char* automated[] = {"p", "-automated"};
    // Near misses: a second dash, an appended value and a slash each make the entry differ from
    // "-batchmode".
    static const char* notBatch[] = {"p", "--batchmode", "-batchmode=1", "/batchmode"};
    SetCommandLineArguments(2, batch);
    EXPECT_TRUE(InBatchMode());
    EXPECT_FALSE(IsInteractive());
    SetCommandLineArguments(2, automated);
    EXPECT_FALSE(InBatchMode());
    EXPECT_FALSE(IsInteractive());
    SetCommandLineArguments(4, notBatch);
    EXPECT_FALSE(InBatchMode());
    EXPECT_TRUE(IsInteractive());
    SetCommandLineArguments(0, nullptr);
    EXPECT_FALSE(HasCommandLineArgument("p"));
    EXPECT_TRUE(IsInteractive());
}
