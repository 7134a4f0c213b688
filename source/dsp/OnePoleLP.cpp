#include "OnePoleLP.h"

#include <cmath>

void OnePoleLP::setCorner (stk::Stk& contextToUse, float cornerHz) noexcept
{
    context = &contextToUse;
    // Double precision with the corner widened from float and the divider taken through float,
    // then rounded to float: these roundings are part of the tracker's sound.
    const double rate = context->sampleRate / (double) (float) context->rateDivider;
    pole = (float) std::exp (-2.0 * 3.141592653589793 * (double) cornerHz / rate);
}
