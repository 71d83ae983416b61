// The body of a counting interceptor around a function table (every call is counted by name,
// then forwarded to the entry it replaced) and of a table of do-nothing entries. Included once
// per table by a .cpp that first defines:
//   VORNA_COUNTED_LIST(X)     the table's X-macro list: X(return type, name, (parameters), (arguments))
//   VORNA_COUNTED_TABLE       the table type
//   VORNA_COUNTED_GLOBAL      the table object the device calls through
//   VORNA_COUNTER_CLASS       the counter class (declared with the interface of GLCallCounter.h)
//   VORNA_DO_NOTHING_FUNCTION the name of the do-nothing table's maker
#include <cstring>
#include <string>

namespace
{
enum CountedEntryIndex
{
#define VORNA_COUNTED_INDEX(ret, name, params, args) kIndex_##name,
    VORNA_COUNTED_LIST(VORNA_COUNTED_INDEX)
#undef VORNA_COUNTED_INDEX
    kEntryCount
};

const char* const kEntryNames[kEntryCount] = {
#define VORNA_COUNTED_NAME(ret, name, params, args) #name,
    VORNA_COUNTED_LIST(VORNA_COUNTED_NAME)
#undef VORNA_COUNTED_NAME
};

int s_Counts[kEntryCount];
VORNA_COUNTED_TABLE s_Forward;

template<class R> R DefaultAnswer() { return R(); }
template<> void DefaultAnswer<void>() {}

#define VORNA_COUNTED_COUNTING(ret, name, params, args) \
    ret Counting_##name params                         \
    {                                                  \
        ++s_Counts[kIndex_##name];                     \
        return s_Forward.name args;                    \
    }
VORNA_COUNTED_LIST(VORNA_COUNTED_COUNTING)
#undef VORNA_COUNTED_COUNTING

#define VORNA_COUNTED_NOTHING(ret, name, params, args) \
    ret Nothing_##name params                         \
    {                                                 \
        return DefaultAnswer<ret>();                  \
    }
VORNA_COUNTED_LIST(VORNA_COUNTED_NOTHING)
#undef VORNA_COUNTED_NOTHING
}

VORNA_COUNTER_CLASS::VORNA_COUNTER_CLASS() : m_Saved(VORNA_COUNTED_GLOBAL)
{
    s_Forward = VORNA_COUNTED_GLOBAL;
    Reset();
#define VORNA_COUNTED_WRAP(ret, name, params, args) \
    if (VORNA_COUNTED_GLOBAL.name != nullptr)       \
        VORNA_COUNTED_GLOBAL.name = &Counting_##name;
    VORNA_COUNTED_LIST(VORNA_COUNTED_WRAP)
#undef VORNA_COUNTED_WRAP
}

VORNA_COUNTER_CLASS::~VORNA_COUNTER_CLASS() { VORNA_COUNTED_GLOBAL = m_Saved; }

int VORNA_COUNTER_CLASS::Count(const std::string& name) const
{
    for (int i = 0; i < kEntryCount; ++i)
        if (name == kEntryNames[i])
            return s_Counts[i];
    return -1;
}

int VORNA_COUNTER_CLASS::Total() const
{
    int total = 0;
    for (int count : s_Counts)
        total += count;
    return total;
}

void VORNA_COUNTER_CLASS::Reset() { std::memset(s_Counts, 0, sizeof(s_Counts)); }

VORNA_COUNTED_TABLE VORNA_DO_NOTHING_FUNCTION()
{
    VORNA_COUNTED_TABLE table;
#define VORNA_COUNTED_FILL(ret, name, params, args) table.name = &Nothing_##name;
    VORNA_COUNTED_LIST(VORNA_COUNTED_FILL)
#undef VORNA_COUNTED_FILL
    return table;
}
