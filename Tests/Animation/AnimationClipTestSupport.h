#pragma once
// Shared pieces of the clip tests: a user of a clip (an object of the curve-holding stand-in
// class linked to the clip's user list) whose kDidModifyMotion messages, and the clip-modified callback's calls, are recorded
// in one ordered log; clips built from the data-folder tool's filler; stored clip round trips.
#include <string>
#include <vector>
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/BaseClasses/ObjectUserLinks.h"
#include "Tests/Misc/ObjectTransferTestSupport.h"

// "message" for each kDidModifyMotion a user received; "modified" / "destroyed" for each call of
// the clip-modified callback with a clip / with null; "message, constant gone" when a clip
// destroyed through DestroyClipRecorded no longer held its muscle constant as the message arrived.
std::vector<std::string>& ClipEventLog();
void DestroyClipRecorded(AnimationClip* clip);
// Installs the recording clip-modified callback and clears the log (while alive).
class ClipEventRecorder
{
public:
    ClipEventRecorder();
    ~ClipEventRecorder();
};

class ClipTestUser
{
public:
    explicit ClipTestUser(AnimationClip& clip);
    ~ClipTestUser();
    Object* object;
    ObjectUserLinkHandle handle;
};

// The message handler of the users' class (run when the environment builds the handler tables).
void RegisterClipTestUserHandlers();

// A clip produced and awoken from code, filled by the "animationClip" filler (asserted).
AnimationClip* MakeFilledClip();
// A clip produced without awakening (its range cache untouched).
AnimationClip* ProduceClip();
// A fresh clip read from the bytes (streamed, or safe with the running tree) and awoken from disk.
AnimationClip* ReadClip(const ByteArray& bytes, bool safe = false, const TypeTree* tree = nullptr);
