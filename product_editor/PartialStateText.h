#pragma once

#include "framework/ParamStateManager.h"

#include <juce_core/juce_core.h>

/** State texts of the editor's clipboard: copying and pasting half of the parameters ("Copy Special" and
    "Paste Special") and turning any pasted text into parameter values.

    A half-state text is the one-line state code of the editor base with the first attribute "_Partial_" =
    "1" and only the parameters of one half: the processors (indices 16 to 41, the preprocessor filters, the
    three limiters and the input trim) or the lathe (every other index). Clipboard text is outside input: it
    is cut at the state code's length limit and parsed with OutsideXml, never with JUCE's parser directly.
    Message thread. */
class PartialStateText
{
public:
    enum class Half
    {
        processors,
        lathe
    };

    static constexpr int firstProcessorIndex = 16;
    static constexpr int lastProcessorIndex = 41;

    /** The tag of the other edition's state codes, which a paste converts into this edition's form. */
    static const char* const otherEditionTag;

    static bool isInHalf (int parameterIndex, Half half) noexcept;

    /** The half-state text of the current values. */
    static juce::String copyHalf (const ParamStateManager& state, Half half);

    /** The pasted text reduced to one half: its tag, "_Partial_" = "1" and the attributes that name a
        parameter of that half, values unchanged. Empty when the text is too long or no XML element.
        keptParameters, when given, receives how many parameters the text kept. */
    static juce::String filterHalf (const juce::String& clipboard, Half half, const ParamStateManager& state,
                                    int* keptParameters = nullptr);

    /** A text holding "<VEKSulcatoKOR" in this edition's form (its lathe defaults first); empty when the
        text holds no such tag or one of its four choice attributes does not read. */
    static juce::String convertOtherEdition (const juce::String& text);

    /** What the editor does with pasted text: converts the other edition's form, then applies the text as
        one undo step (ParamStateManager::applyStateCode). False, with nothing changed, for text that is no
        state of this product. */
    static bool applyPasted (ParamStateManager& state, const juce::String& text);
};
