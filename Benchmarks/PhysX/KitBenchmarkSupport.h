/*
 * Gives the kit benchmarks the helpers an SDK is created with and the memory stream a mesh passes
 * through. Cooking appends to the stream's bytes, while reads advance a separate position, so a
 * stream just written can be read from its start without rewinding.
 */
#pragma once
// The kit benchmarks' allocator (plain malloc), an output stream that drops the kit's reports
// and a stream over memory for cooking.
#include "Platform/PhysX/NxFoundation.h"
#include <vector>
#include "Platform/PhysX/NxCooking.h"
#include "Platform/PhysX/NxMallocAllocator.h"

typedef NxMallocAllocator MallocAllocator;

class SilentOutput : public NxUserOutputStream
{
public:
    void reportError(NxErrorCode, const char*, const char*, int) override {}
    // Answers a failed assertion with continue, so the run goes on without a message.
    NxAssertResponse reportAssertViolation(const char*, const char*, int) override { return NX_AR_CONTINUE; }
    void print(const char*) override {}
};

// The kit's stream over a vector, for cooking.
class VectorStream : public NxStream
{
public:
    NxU8 readByte() const override { NxU8 v = 0; readBuffer(&v, 1); return v; }
    NxU16 readWord() const override { NxU16 v = 0; readBuffer(&v, 2); return v; }
    NxU32 readDword() const override { NxU32 v = 0; readBuffer(&v, 4); return v; }
    NxReal readFloat() const override { NxReal v = 0; readBuffer(&v, 4); return v; }
    double readDouble() const override { double v = 0; readBuffer(&v, 8); return v; }
    // A read longer than the remaining bytes copies nothing and leaves the position alone, so the
    // typed readers above return their initial 0. Reads move position up to bytes.size() at most,
    // so the subtraction does not wrap. position is mutable because the interface's reads are
    // const.
    void readBuffer(void* buffer, NxU32 size) const override
    {
        if (size > bytes.size() - position)
            return;
        for (NxU32 i = 0; i < size; ++i)
            static_cast<NxU8*>(buffer)[i] = bytes[position + i];
        position += size;
    }
    NxStream& storeByte(NxU8 v) override { return storeBuffer(&v, 1); }
    NxStream& storeWord(NxU16 v) override { return storeBuffer(&v, 2); }
    NxStream& storeDword(NxU32 v) override { return storeBuffer(&v, 4); }
    NxStream& storeFloat(NxReal v) override { return storeBuffer(&v, 4); }
    NxStream& storeDouble(double v) override { return storeBuffer(&v, 8); }
    NxStream& storeBuffer(const void* buffer, NxU32 size) override
    {
        bytes.insert(bytes.end(), static_cast<const NxU8*>(buffer), static_cast<const NxU8*>(buffer) + size);
        return *this;
    }
    std::vector<NxU8> bytes;
    mutable size_t position = 0;
};
