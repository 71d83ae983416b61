#pragma once
// The kit's output stream: errors and assertions reach the log with the kit's file and
// line, kit warnings (code 206) are dropped, prints are plain log entries. Any thread.
#include "Platform/PhysX/NxFoundation.h"

class PhysicsOutputStream : public NxUserOutputStream
{
public:
    void reportError(NxErrorCode code, const char* message, const char* file, int line) override;
    // Logs the assertion and tells the kit to continue.
    NxAssertResponse reportAssertViolation(const char* message, const char* file, int line) override;
    void print(const char* message) override;
};
