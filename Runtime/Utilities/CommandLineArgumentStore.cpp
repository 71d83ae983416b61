/*
 * Answers option queries by scanning the borrowed argument array afresh; only the two mode flags
 * are worked out in advance, by Set. The free functions forward to one static store that takes no
 * lock, so Set must finish before other threads read. Until then the count is 0 and lookups find
 * nothing.
 */
#include "Runtime/Utilities/CommandLineArgumentStore.h"

namespace
{
// Trivially constructed, so it is valid before any static constructor runs.
CommandLineArgumentStore s_Store;

EngineString OptionText(const EngineString& name)
{
    EngineString option;
    option.reserve(name.size() + 1);
    option += '-';
    option += name;
    return option;
}
}

void CommandLineArgumentStore::Set(int argc, const char* const* argv)
{
    // A null array or a negative count becomes 0, which the loops and the reserve in Values rely
    // on.
    m_Argc = argv != nullptr && argc > 0 ? argc : 0;
    m_Argv = argv;
    // Has reads m_Argc and m_Argv, so both must be stored before the flags are computed.
    m_BatchMode = Has("batchmode");
    m_Automated = Has("automated");
}

bool CommandLineArgumentStore::Has(const EngineString& name) const
{
    const EngineString option = OptionText(name);
    for (int i = 0; i < m_Argc; ++i)
        if (m_Argv[i] != nullptr && StrICmp(m_Argv[i], option.c_str()) == 0)
            return true;
    return false;
}

EngineStringVector CommandLineArgumentStore::Values(const EngineString& name) const
{
    EngineStringVector values;
    values.reserve(size_t(m_Argc));
    const EngineString option = OptionText(name);
    bool found = false;
    for (int i = 0; i < m_Argc; ++i)
    {
        const char* argument = m_Argv[i] != nullptr ? m_Argv[i] : "";
        if (!found)
        {
            // The option itself is not a value. A repeat of it starts with '-' and ends the list:
            // "-a x -a y" gives only x.
            found = StrICmp(argument, option.c_str()) == 0;
            continue;
        }
        if (argument[0] == '-')
            break;
        values.emplace_back(argument);
    }
    return values;
}

void SetCommandLineArguments(int argc, const char* const* argv) { s_Store.Set(argc, argv); }

bool HasCommandLineArgument(const EngineString& name) { return s_Store.Has(name); }

EngineStringVector GetCommandLineValues(const EngineString& name) { return s_Store.Values(name); }

EngineString GetFirstCommandLineValue(const EngineString& name)
{
    EngineStringVector values = s_Store.Values(name);
    return values.empty() ? EngineString() : values.front();
}

bool InBatchMode() { return s_Store.InBatchMode(); }

bool IsInteractive() { return !s_Store.InBatchMode() && !s_Store.IsAutomated(); }
