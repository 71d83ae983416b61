#pragma once
// AudioListener (class 81): where the ears are. Each update tells the kit's listener 0 its
// position, velocity (from the positions of consecutive updates) and orientation, in Update
// or, under a rigid body, in FixedUpdate. The filters on its game object process the whole
// mix: they sit in the kit's master group. Main thread only.
#include <vector>
#include "Platform/FMOD/FMODTypes.h"
#include "Runtime/Audio/AudioBehaviour.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Utilities/LinkedList.h"

class AudioListener;
class FMODDSP;

struct AudioListenerNode : ListNode
{
    explicit AudioListenerNode(AudioListener* owner) : listener(owner) {}
    AudioListener* listener;
};

class AudioListener : public AudioBehaviour
{
    REGISTER_DERIVED_CLASS(AudioListener, AudioBehaviour)
public:
    AudioListener(MemLabelId label, ObjectCreationMode mode);
    ~AudioListener() override;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer) { Super::Transfer(transfer); }
    // Registers the kDidAddComponent handler (a filter added later joins the chain at once).
    static void InitializeClass();

    void Update() override;
    void FixedUpdate() override;
    void AddToManager() override;
    void RemoveFromManager() override;

    // Moves the DSPs of the game object's filters to the master group, in component order.
    void ApplyFilters();
    // Releases the filters' and script filters' DSPs (the audio system closes).
    void Cleanup();
    // p, (p - last) / dt, forward and up to the kit's listener 0; last = p.
    void DoUpdate();

    const Vector3f& GetPosition() const { return m_LastPosition; }
    int GetVelocityUpdateMode() const { return m_VelocityUpdateMode; }
    void SetVelocityUpdateMode(int mode) { m_VelocityUpdateMode = mode; }
    AudioListenerNode& GetNode() { return m_Node; }

private:
    Vector3f m_LastPosition;
    int m_VelocityUpdateMode;
    AudioListenerNode m_Node;
};

inline FMODVector ToFMODVector(const Vector3f& v)
{
    FMODVector out;
    out.x = v.x;
    out.y = v.y;
    out.z = v.z;
    return out;
}

// The DSPs of the game object's filter components and script filters in component order
// (filter DSPs created on demand, script filters only with createScriptFilters); whether any.
bool CollectAudioFilterDSPs(Vorna::GameObject& go, std::vector<FMODDSP*>& out, bool createScriptFilters);
