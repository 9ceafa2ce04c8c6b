/*
 * Stores a control's parameter and index, sending list lookups through the virtual setParameter so
 * that overrides run too.
 */
#include "ui/ParamManagerComponent.h"

ParamManagerComponent::~ParamManagerComponent() = default;

void ParamManagerComponent::setParameter (Parameter* p, int index)
{
    parameter = p;
    parameterIndex = index;
}

void ParamManagerComponent::attachToParameter (const ParamList& list, int index)
{
    if (index >= 0 && index < list.getCount())
        setParameter (&list.getParameter (index), index);
    else
        setParameter (&Parameter::getInvalid(), -1);
    // Also set for the fallback binding.
    attached = true;
}
