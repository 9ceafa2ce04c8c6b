#pragma once

#include "framework/ParamList.h"

/** The binding of a control to one framework Parameter: mixed into a component (BetterSlider, the product's
    combo boxes), so the editor can find the parameter index behind any control.

    The parameter is not owned; it must outlive the binding (the processor's list outlives its editor).
    Index -1 marks a parameter that is not in the processor's table (an editor's own parameter, or the
    fallback that a bad index binds). Message thread only. */
class ParamManagerComponent
{
public:
    ParamManagerComponent() = default;
    virtual ~ParamManagerComponent();

    /** Binds the control to p (null unbinds) under the given index. Controls override it to take the
        parameter's range and value; the base stores both. */
    virtual void setParameter (Parameter* p, int index);

    /** Binds entry index of the list, or, for an index outside the list, the framework's fallback parameter
        (Parameter::getInvalid) with index -1, so the host is never told a parameter the control does not
        edit. Marks the control attached. */
    void attachToParameter (const ParamList& list, int index);

    Parameter* getParameter() const noexcept { return parameter; }
    int getParameterIndex() const noexcept { return parameterIndex; }
    bool isAttached() const noexcept { return attached; }

protected:
    Parameter* parameter = nullptr;
    int parameterIndex = -1;
    bool attached = false;

private:
    JUCE_DECLARE_NON_COPYABLE (ParamManagerComponent)
};
