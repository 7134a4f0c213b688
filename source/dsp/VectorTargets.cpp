/*
 * Compiles this file once per instruction set through Highway's foreach_target re-inclusion; the
 * final pass (HWY_ONCE) exports a dispatch table and thin wrappers that list, name and pin
 * targets.
 */
#include "VectorTargets.h"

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
}

bool kernelsFuse()
{
    // Calls fusesHere for whichever target the dispatcher currently selects, so the answer follows
    // useTarget.
    return HWY_DYNAMIC_DISPATCH (fusesHere)();
}
} // namespace kestrin::simd
#endif
