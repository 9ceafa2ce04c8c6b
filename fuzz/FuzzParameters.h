#pragma once

#include "framework/ParamList.h"
#include "framework/Parameter.h"

#include <cstdint>
#include <memory>

/** A fixed set of parameters of every kind, with ranges and texts like the product's, for the targets that
    feed texts to parameters. */
namespace fuzzparameters
{
    /** Number of parameters makeParameter can build. */
    int numKinds();

    /** A fresh parameter; selector picks one of numKinds() (modulo). The targets use the low four bits of their
        first input byte for it, bit 4 for the imperial display and the others for what to call. */
    std::unique_ptr<Parameter> makeParameter (uint8_t selector);

    /** Switches a distance parameter to imperial display; other kinds are left alone. */
    void setImperial (Parameter& parameter, bool imperial);

    /** Stops the fuzzer unless the value, its position and its processing value are finite and in range. */
    void checkValueInRange (const Parameter& parameter);

    /** checkValueInRange for every parameter of the list. */
    void checkAllInRange (const ParamList& parameters);
}
