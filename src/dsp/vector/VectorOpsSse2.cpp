// The SSE2 build of the kernels (the x86-64 baseline, no extra flags).
#include "VectorOpsImpl.h"

namespace vec::detail
{
constexpr KernelTable sse2Kernels = VectorKernels<xsimd::sse2>::table();
} // namespace vec::detail
