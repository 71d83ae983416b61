#pragma once
// GenerateIDFunctor: receives every persistent pointer's instance ID during a
// remapping walk, with the meta flags in force, and returns the new ID.

class GenerateIDFunctor
{
public:
    virtual int GenerateInstanceID(int oldInstanceID, int metaFlags) = 0;
    virtual ~GenerateIDFunctor() {}
};
