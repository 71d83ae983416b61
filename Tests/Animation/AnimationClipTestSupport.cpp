/*
 * Records what a clip tells the outside world and builds the clips the tests work on. The modified
 * callback and the motion message handler both append to one shared log, so a test can check their
 * relative order. A ClipEventRecorder must be alive for callback entries to appear, while message
 * entries need the handlers registered and a ClipTestUser linked to the clip.
 */
#include "Tests/Animation/AnimationClipTestSupport.h"
#include "Runtime/BaseClasses/ClassIDs.h"
#include "Runtime/BaseClasses/MessageData.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Tools/DataFolderBuilder/AnimationClipFiller.h"

namespace AnimationClipTestSupport
{
std::vector<std::string> s_Log;
AnimationClip* s_Destroying = nullptr;

void RecordClipModified(AnimationClip* clip, List&)
{
    s_Log.push_back(clip != nullptr ? "modified" : "destroyed");
}

void RecordMotionMessage(void*, int, MessageData&)
{
    // The message does not say which clip sent it, so the clip being destroyed is looked up
    // through s_Destroying, which is null outside DestroyClipRecorded.
    s_Log.push_back(s_Destroying != nullptr && s_Destroying->GetMuscleConstant() == nullptr ? "message, constant gone"
                                                                                             : "message");
}
}  // namespace AnimationClipTestSupport

std::vector<std::string>& ClipEventLog() { return AnimationClipTestSupport::s_Log; }

void DestroyClipRecorded(AnimationClip* clip)
{
    AnimationClipTestSupport::s_Destroying = clip;
    DestroySingleObject(clip);
    AnimationClipTestSupport::s_Destroying = nullptr;
}

ClipEventRecorder::ClipEventRecorder()
{
    AnimationClipTestSupport::s_Log.clear();
    AnimationClip::SetClipModifiedCallback(&AnimationClipTestSupport::RecordClipModified);
}

ClipEventRecorder::~ClipEventRecorder()
{
    AnimationClip::SetClipModifiedCallback(nullptr);
    AnimationClipTestSupport::s_Log.clear();
}

ClipTestUser::ClipTestUser(AnimationClip& clip) : object(Object::Produce(CLASS_TextAsset)), handle(object)
{
    clip.GetUserList().AddHandle(handle);
}

ClipTestUser::~ClipTestUser()
{
    // Unlinked before its object goes. The clip may already have been destroyed and have released
    // the handle, so this also runs on an unlinked handle.
    handle.Unlink();
    DestroySingleObject(object);
}

void RegisterClipTestUserHandlers()
{
    Vorna::RegisterMessageHandler(CLASS_TextAsset, kDidModifyMotion, &AnimationClipTestSupport::RecordMotionMessage, 0);
}

AnimationClip* MakeFilledClip()
{
    AnimationClip* clip = CreateObjectFromCode<AnimationClip>();
    std::string error;
    EXPECT_TRUE(FillAnimationClip(*clip, error)) << error;
    clip->SetName("Walk");
    return clip;
}

AnimationClip* ProduceClip()
{
    return static_cast<AnimationClip*>(Object::Produce(CLASS_AnimationClip));
}

AnimationClip* ReadClip(const ByteArray& bytes, bool safe, const TypeTree* tree)
{
    AnimationClip* clip = ProduceClip();
    // The safe path dereferences the tree, so safe = true requires a non-null one.
    if (safe)
        SafeReadObject(*clip, *tree, bytes);
    else
        ReadObject(*clip, bytes);
    clip->AwakeFromLoad(kDidLoadFromDisk);
    return clip;
}
