/*
 * Serializes the particle system settings and clamps them whenever they are read, so loaded data
 * meets the same limits as a direct CheckConsistency call.
 */
#include "Runtime/Graphics/ParticleSystem/ParticleSystemState.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransition.h"

void ParticleSystemReadOnlyState::CheckConsistency()
{
    // Written so that NaN, which fails the comparison, also becomes the minimum; 0.02 becomes 0.1.
    lengthInSec = lengthInSec > 0.1f ? lengthInSec : 0.1f;
    startDelay = startDelay > 0.0f ? startDelay : 0.0f;
    speed = speed > 0.0f ? speed : 0.0f;
}

template<class TransferFunction>
void ParticleSystemReadOnlyState::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(lengthInSec, "lengthInSec");
    transfer.Transfer(startDelay, "startDelay");
    transfer.Transfer(speed, "speed");
    transfer.Transfer(randomSeed, "randomSeed");
    transfer.Transfer(looping, "looping");
    transfer.Transfer(prewarm, "prewarm");
    transfer.Transfer(playOnAwake, "playOnAwake");
    transfer.Transfer(moveWithTransform, "moveWithTransform");
    transfer.Align();
    if (transfer.IsReading())
        CheckConsistency();
}

// The template body lives in this source file, so other files link against these instantiations.
INSTANTIATE_TEMPLATE_TRANSFER(ParticleSystemReadOnlyState)
