#pragma once

#include "dsp/vector/VectorOps.h"

#include <vector>

// Runs a test body on one instruction set and restores the previous one.
class IsaScope
{
public:
    explicit IsaScope (vec::Isa isa) : previous (vec::activeIsa()) { vec::forceIsa (isa); }
    ~IsaScope() { vec::forceIsa (previous); }

    IsaScope (const IsaScope&) = delete;
    IsaScope& operator= (const IsaScope&) = delete;

private:
    vec::Isa previous;
};

// The instruction sets this processor can run, SSE2 first.
inline std::vector<vec::Isa> supportedIsas()
{
    vec::initialise();
    std::vector<vec::Isa> isas;
    for (auto isa : { vec::Isa::sse2, vec::Isa::avx2 })
        if (vec::isaSupported (isa))
            isas.push_back (isa);
    return isas;
}

inline const char* isaName (vec::Isa isa)
{
    return isa == vec::Isa::avx2 ? "avx2" : "sse2";
}
