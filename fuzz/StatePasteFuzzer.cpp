// Clipboard text pasted into the product editor: the whole-state paste, both half pastes ("Paste Special")
// and the other edition's codes. Whatever the text, a paste is refused and changes nothing, or it is applied
// as one undo step that leaves every parameter finite and in range, and undoing it restores every value.
#include "fuzz/FuzzParameters.h"
#include "fuzz/FuzzSupport.h"
#include "product/ProductParameters.h"
#include "product_editor/PartialStateText.h"

namespace
{
    std::vector<juce::String> texts (const ParamStateManager& state)
    {
        std::vector<juce::String> out;
        for (int i = 0; i < state.getNumParameters(); ++i)
            out.push_back (state.getParameterText (i));
        return out;
    }

    void paste (ParamStateManager& state, const juce::String& text)
    {
        const auto before = texts (state);
        const int steps = state.getUndoCount();
        if (PartialStateText::applyPasted (state, text))
        {
            fuzzparameters::checkAllInRange (state.getParamManager());
            fuzzsupport::check (state.undo(), "a paste can be undone");
            fuzzsupport::check (texts (state) == before, "undo restores every value");
        }
        else
        {
            fuzzsupport::check (texts (state) == before, "a refused paste changes nothing");
            fuzzsupport::check (state.getUndoCount() == steps, "a refused paste records nothing");
        }
    }
}

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    // The state manager reads the product's configuration file.
    fuzzsupport::useTemporaryHome();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    static ParamStateManager state (ProductParameters::createParameters(), "VEK Sulcato ZAN.conf");
    const auto text = fuzzsupport::toString (data, size);

    paste (state, text);
    for (auto half : { PartialStateText::Half::processors, PartialStateText::Half::lathe })
    {
        const auto filtered = PartialStateText::filterHalf (text, half, state);
        if (filtered.isNotEmpty())
            paste (state, filtered);
    }
    return 0;
}
