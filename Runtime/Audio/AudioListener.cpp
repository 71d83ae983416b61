/*
 * Follows a game object's transform, reports it to the audio manager as the ears' position,
 * velocity and orientation, and moves the object's filter DSPs into the master group. AddToManager
 * seeds the last position, joins the manager's list and attaches the filters. The manager then
 * calls Update and FixedUpdate, and m_VelocityUpdateMode decides which of the two runs DoUpdate.
 * CollectAudioFilterDSPs gathers the DSPs for ApplyFilters, which runs again when a component is
 * added.
 */
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/AudioCustomFilter.h"
#include "Runtime/Audio/AudioFilter.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageData.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransition.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

IMPLEMENT_CLASS(AudioListener)
INSTANTIATE_TEMPLATE_TRANSFER(AudioListener)

namespace
{
void OnListenerDidAddComponent(void* receiver, int, MessageData&)
{
    if (AudioListener* listener = dynamic_cast<AudioListener*>(static_cast<Vorna::Component*>(receiver)))
        listener->ApplyFilters();
}

}  // namespace

// Appends to out without clearing it, so the result is also true when the caller passed entries
// in.
bool CollectAudioFilterDSPs(Vorna::GameObject& go, std::vector<FMODDSP*>& out, bool createScriptFilters)
{
    for (int i = 0; i < go.GetComponentCount(); ++i)
    {
        if (!go.GetComponentAtIndexIsLoaded(i))
            continue;
        Vorna::Component& component = go.GetComponentAtIndex(i);
        FMODDSP* dsp = nullptr;
        if (AudioFilter* filter = dynamic_cast<AudioFilter*>(&component))
            dsp = filter->GetDSP();
        else
            dsp = GetScriptFilterDSP(component, createScriptFilters);
        if (dsp != nullptr)
            out.push_back(dsp);
    }
    return !out.empty();
}

AudioListener::AudioListener(MemLabelId label, ObjectCreationMode mode)
    : AudioBehaviour(label, mode), m_LastPosition(0, 0, 0), m_VelocityUpdateMode(0), m_Node(this)
{
}

AudioListener::~AudioListener()
{
    m_Node.RemoveFromList();
}

void AudioListener::InitializeClass()
{
    Vorna::GameObject::RegisterMessageHandler(ClassID(AudioListener), kDidAddComponent, &OnListenerDidAddComponent,
                                              kNoMessageParameter);
}

void AudioListener::AddToManager()
{
    // Seeds the last position so that the first DoUpdate measures from here; measured from the
    // origin, a listener placed at 1000 would report a huge false velocity.
    if (const Transform* transform = GetGameObject().QueryComponent<Transform>())
        m_LastPosition = transform->GetPosition();
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->AddListener(this);
    ApplyFilters();
}

void AudioListener::RemoveFromManager()
{
    m_Node.RemoveFromList();
}

void AudioListener::Update()
{
    // Mode 0 means undecided: whichever of Update and FixedUpdate comes first asks the manager,
    // and the answer is kept until the mode is set to 0 again.
    if (m_VelocityUpdateMode == 0)
        m_VelocityUpdateMode = GetAudioManager().GetVelocityUpdateMode(GetGameObject());
    if (m_VelocityUpdateMode == 2)
        DoUpdate();
}

void AudioListener::FixedUpdate()
{
    if (m_VelocityUpdateMode == 0)
        m_VelocityUpdateMode = GetAudioManager().GetVelocityUpdateMode(GetGameObject());
    if (m_VelocityUpdateMode == 1)
        DoUpdate();
}

void AudioListener::DoUpdate()
{
    Vorna::GameObject* go = GetGameObjectPtr();
    const Transform* transform = go != nullptr ? go->QueryComponent<Transform>() : nullptr;
    AudioManager* manager = GetAudioManagerPtr();
    if (transform == nullptr || manager == nullptr)
        return;
    const Vector3f p = transform->GetPosition();
    TimeManager* time = GetTimeManagerPtr();
    // Moving 0.5 units with an inverse delta time of 50 gives 25 units per second; without a time
    // manager the velocity is zero.
    const Vector3f velocity = (p - m_LastPosition) * (time != nullptr ? time->GetInvDeltaTime() : 0.0f);
    const Vector3f forward = NormalizeSafe(transform->TransformDirection(Vector3f(0, 0, 1)));
    const Vector3f up = NormalizeSafe(transform->TransformDirection(Vector3f(0, 1, 0)));
    manager->SetListenerAttributes(ToFMODVector(p), ToFMODVector(velocity), ToFMODVector(forward), ToFMODVector(up));
    m_LastPosition = p;
}

void AudioListener::ApplyFilters()
{
    AudioManager* manager = GetAudioManagerPtr();
    Vorna::GameObject* go = GetGameObjectPtr();
    FMODChannelGroup* master = manager != nullptr ? manager->GetMasterGroup() : nullptr;
    if (master == nullptr || go == nullptr)
        return;
    std::vector<FMODDSP*> dsps;
    CollectAudioFilterDSPs(*go, dsps, true);
    for (FMODDSP* dsp : dsps)
    {
        // A DSP may already sit in a chain from an earlier call, so it is taken out before it is
        // added again; an error here is logged and the add still follows.
        const int removed = dsp->Remove();
        if (removed != kFMODOk)
            ErrorString(Format("%s", FMODErrorString(removed)));
        master->AddDSP(dsp);
    }
}

void AudioListener::Cleanup()
{
    Vorna::GameObject* go = GetGameObjectPtr();
    if (go == nullptr)
        return;
    for (int i = 0; i < go->GetComponentCount(); ++i)
        if (go->GetComponentAtIndexIsLoaded(i))
        {
            if (AudioFilter* filter = dynamic_cast<AudioFilter*>(&go->GetComponentAtIndex(i)))
                filter->Cleanup();
            else
                CleanupScriptFilter(go->GetComponentAtIndex(i));
        }
}
