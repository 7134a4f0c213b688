#include "VectorTargets.h"

#include "CpuFeatures.h"

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "dsp/VectorTargets.cpp"
#include <hwy/foreach_target.h>   // IWYU pragma: keep
#include <hwy/highway.h>

HWY_BEFORE_NAMESPACE();
namespace kestrin::simd::HWY_NAMESPACE
{
bool fusesHere() { return HWY_NATIVE_FMA != 0; }
} // namespace kestrin::simd::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace kestrin::simd
{
HWY_EXPORT (fusesHere);

std::vector<std::int64_t> availableTargets()
{
    return hwy::SupportedAndGeneratedTargets();
}

const char* targetName (std::int64_t target)
{
    return hwy::TargetName (target);
}

void useTarget (std::int64_t target)
{
    hwy::SetSupportedTargetsForTest (target);

    // The band filters' kernels pick their instruction set through cpu::; they follow the pin.
    int avx = -1, fma = -1;
   #if HWY_ARCH_X86
    if (target == HWY_AVX2)
        avx = 2;
    else if (target != 0 && target != HWY_AVX3 && target != HWY_AVX3_DL)
        avx = fma = 0;
   #endif
    cpu::avxOverride() = avx;
    cpu::fmaOverride() = fma;
}

bool kernelsFuse()
{
    return HWY_DYNAMIC_DISPATCH (fusesHere)();
}
} // namespace kestrin::simd
#endif
