// Timer queries and debug markers of the OpenGL ES 2.0 device on Mesa's strict ES 2.0 context,
// which has neither "GL_NV_timer_query" nor "GL_EXT_debug_marker": the capabilities are set by
// the test and the marker entry points answered by a recording lookup.
#include <string>
#include <vector>
#include "Runtime/GfxDevice/gles20/GLES20TimerQueryPool.h"
#include "Runtime/GfxDevice/gles20/TimerQueryGLES20.h"
#include "Tests/GfxDevice/gles20/GLES20DeviceFixture.h"

namespace
{
// Both lists outlive a single test, so SetUp empties them; otherwise one test's lookups would
// count in the next.
std::vector<std::string> s_Lookups;
std::vector<std::string> s_Markers;

void RecordPush(GLsizei length, const GLchar* marker)
{
    // The entry reads as the length, a space and the marker: a push of "Shadows" with length 0
    // becomes "0 Shadows". A null marker is replaced, because appending a null char pointer to a
    // string is undefined.
    s_Markers.push_back(std::to_string(length) + " " + (marker != nullptr ? marker : "(null)"));
}
void RecordPop() { s_Markers.push_back("pop"); }

__eglMustCastToProperFunctionPointerType MarkerLookup(const char* name)
{
    // Recorded before the name is compared, so names that get no answer are counted too.
    s_Lookups.push_back(name);
    if (std::string(name) == "glPushGroupMarkerEXT")
        return reinterpret_cast<__eglMustCastToProperFunctionPointerType>(&RecordPush);
    if (std::string(name) == "glPopGroupMarkerEXT")
        return reinterpret_cast<__eglMustCastToProperFunctionPointerType>(&RecordPop);
    return nullptr;
}
// Answers null for every name but still records it, which lets a test count how often a missing
// entry point is asked for.
__eglMustCastToProperFunctionPointerType NoLookup(const char* name)
{
    s_Lookups.push_back(name);
    return nullptr;
}
}

class TimerQueryGLES20Test : public GLES20DeviceTest
{
protected:
    void SetUp() override
    {
        GLES20DeviceTest::SetUp();
        // The pool is shared by whoever calls the accessor. Its slot is put back in TearDown
        // because a test moves it to 127.
        m_SavedSlot = GetGLES20TimerQueryPool().slot;
        s_Lookups.clear();
        s_Markers.clear();
    }
    void TearDown() override
    {
        GetGLES20TimerQueryPool().slot = m_SavedSlot;
        GLES20DeviceTest::TearDown();
    }
    int m_SavedSlot = 0;
};

TEST_F(TimerQueryGLES20Test, QueriesTakeTheNextSlotAndWrapAfter127)
{
    gGraphicsCaps.hasTimerQuery = false;
    EXPECT_EQ(m_Device->CreateTimerQuery(), nullptr);

    gGraphicsCaps.hasTimerQuery = true;
    GetGLES20TimerQueryPool().slot = 127;
    m_Device->BeginTimerQueries(); // the frame starts at slot 0
    EXPECT_EQ(GetGLES20TimerQueryPool().slot, 0);
    std::vector<GfxTimerQuery*> queries;
    // Slots run from 0 to 127, so 129 queries are one more than a full round and query 128 meets
    // slot 0 again.
    for (int i = 0; i < 129; ++i)
    {
        queries.push_back(m_Device->CreateTimerQuery());
        ASSERT_NE(queries.back(), nullptr);
        queries.back()->Measure();
    }
    EXPECT_EQ(static_cast<TimerQueryGLES20*>(queries[0])->GetSlot(), 0);
    EXPECT_EQ(static_cast<TimerQueryGLES20*>(queries[127])->GetSlot(), 127);
    EXPECT_EQ(static_cast<TimerQueryGLES20*>(queries[128])->GetSlot(), 0);
    // No time can be measured on this context, so even a waiting read has to come back with
    // kInvalidTime.
    EXPECT_EQ(queries[5]->GetElapsed(GfxTimerQuery::kWaitAll), GfxTimerQuery::kInvalidTime);
    m_Device->EndTimerQueries();

    // Each query is in the device's list until deleted, from any position.
    int listed = 0;
    for (const TimerQueryGLES20* q = m_Device->GetTimerQueries(); q != nullptr; q = q->GetNext())
        ++listed;
    EXPECT_EQ(listed, 129);
    // One query from the middle, then the last and the first created, so unlinking is tried inside
    // the list and at both ends: 129 - 3 = 126 stay.
    m_Device->DeleteTimerQuery(queries[64]);
    m_Device->DeleteTimerQuery(queries[128]);
    m_Device->DeleteTimerQuery(queries[0]);
    listed = 0;
    for (const TimerQueryGLES20* q = m_Device->GetTimerQueries(); q != nullptr; q = q->GetNext())
        ++listed;
    EXPECT_EQ(listed, 126);
    // The range leaves out 0 and 128 and the condition skips 64; those three are already deleted
    // and their pointers must not be used again.
    for (size_t i = 1; i < 128; ++i)
        if (i != 64)
            m_Device->DeleteTimerQuery(queries[i]);
    EXPECT_EQ(m_Device->GetTimerQueries(), nullptr);
}

TEST_F(TimerQueryGLES20Test, MarkersNeedTheExtensionAndAFoundEntryPoint)
{
    gGLES20.eglGetProcAddress = &MarkerLookup;
    gGraphicsCaps.gles20.hasDebugMarker = false;
    m_Device->BeginProfileEvent("Shadows");
    m_Device->EndProfileEvent();
    // With the capability off the device must not even ask for the entry points.
    EXPECT_TRUE(s_Lookups.empty());
    EXPECT_TRUE(s_Markers.empty());

    gGraphicsCaps.gles20.hasDebugMarker = true;
    m_Device->BeginProfileEvent("Shadows");
    m_Device->BeginProfileEvent("Opaque");
    m_Device->EndProfileEvent();
    m_Device->EndProfileEvent();
    // A length of 0 tells glPushGroupMarkerEXT that the marker is null-terminated.
    EXPECT_EQ(s_Markers, (std::vector<std::string>{"0 Shadows", "0 Opaque", "pop", "pop"}));
    // Two pushes and two pops cause one lookup each, so the found pointers are kept after the
    // first use.
    EXPECT_EQ(s_Lookups, (std::vector<std::string>{"glPushGroupMarkerEXT", "glPopGroupMarkerEXT"}));
}

TEST_F(TimerQueryGLES20Test, MarkersWithoutEntryPointsDoNothing)
{
    gGLES20.eglGetProcAddress = &NoLookup;
    gGraphicsCaps.gles20.hasDebugMarker = true;
    m_Device->BeginProfileEvent("Shadows");
    m_Device->EndProfileEvent();
    // The third call shows that a failed lookup is remembered as well: asking again for the push
    // function would make the count 3.
    m_Device->BeginProfileEvent("Shadows");
    EXPECT_TRUE(s_Markers.empty());
    EXPECT_EQ(s_Lookups.size(), 2u); // each looked up once
}
