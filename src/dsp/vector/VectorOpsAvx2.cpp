// The AVX2 build of the kernels; this file alone is compiled with -mavx2 -mfma
// and is only called once the processor is known to support both.
//
// xsimd has inline functions that are not templates on the architecture (the
// large-argument reduction behind sin, and at -O0 its constants); compiled
// here they contain AVX instructions, and the linker would keep just one copy
// for both builds. Renaming the namespace in this file keeps them apart.
#define xsimd velmor_xsimd_avx2
#include "VectorOpsImpl.h"

#if !defined(__AVX2__) || !defined(__FMA__)
#error "VectorOpsAvx2.cpp must be compiled with -mavx2 -mfma"
#endif

namespace vec::detail
{
constexpr KernelTable avx2Kernels = VectorKernels<xsimd::avx2>::table();
} // namespace vec::detail
