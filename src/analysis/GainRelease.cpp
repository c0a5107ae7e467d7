#include "analysis/GainRelease.h"

GainRelease::GainRelease (double coefficient, limiterstages::InstructionSet set) noexcept
    : kernels (&limiterstages::kernelsFor (set))
{
    state.c = coefficient;
    state.oneMinusC = 1.0 - coefficient;
    double power = 1.0;
    for (double& p : state.cPower)
        p = power *= coefficient;
}
