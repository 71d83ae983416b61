/*
 * Passes the kit's messages on to DebugStringToFile, with an empty string in place of a null
 * message or file name.
 */
#include "Runtime/Dynamics/PhysicsOutputStream.h"
#include "Runtime/Utilities/LogAssert.h"

void PhysicsOutputStream::reportError(NxErrorCode code, const char* message, const char* file, int line)
{
    if (code == NXE_DB_WARNING)
        return;
    DebugStringToFile(message != nullptr ? message : "", 0, file != nullptr ? file : "", line, kError);
}

NxAssertResponse PhysicsOutputStream::reportAssertViolation(const char* message, const char* file, int line)
{
    DebugStringToFile(message != nullptr ? message : "", 0, file != nullptr ? file : "", line, kAssert);
    return NX_AR_CONTINUE;
}

void PhysicsOutputStream::print(const char* message)
{
    // A print comes without a source position, so a fixed name and this line number are logged.
    DebugStringToFile(message != nullptr ? message : "", 0, "Runtime/Dynamics/PhysicsManager", __LINE__, kLog);
}
