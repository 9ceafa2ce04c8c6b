// Preset XML from outside: a preset collection or configuration file written elsewhere, and the one-line
// state code a user pastes (one element whose attributes are parameter texts). Whatever the text, every
// parameter ends with a finite value in range, and the state the code describes survives its own round trip.
#include "framework/OutsideXml.h"
#include "framework/ParamManager.h"
#include "framework/ParamStateManager.h"
#include "fuzz/FuzzParameters.h"
#include "fuzz/FuzzSupport.h"

namespace
{
std::unique_ptr<ParamManager> makeManager()
{
    auto manager = std::make_unique<ParamManager> (fuzzparameters::numKinds(), 3, 4);
    for (int i = 0; i < fuzzparameters::numKinds(); ++i)
        manager->setParameter (i, fuzzparameters::makeParameter ((uint8_t) i));
    manager->setProperty ("seed", "1");
    manager->setProperty ("projectName", "");
    manager->initialisePresetSlots();
    return manager;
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
    const auto text = fuzzsupport::toString (data, size);

    // The share code as the user pastes it: refused, or applied as one step that leaves every value sound
    // and copies back to a code that gives the same state.
    {
        ParamStateManager state (makeManager(), "fuzz.conf");
        const auto before = state.getStateCode ({});
        if (state.applyStateCode (text))
        {
            fuzzparameters::checkAllInRange (state.getParamManager());
            ParamStateManager again (makeManager(), "fuzz.conf");
            fuzzsupport::check (again.applyStateCode (state.getStateCode ({})), "a copied code pastes back");
            for (int i = 0; i < state.getNumParameters(); ++i)
                fuzzsupport::check (again.getParameterText (i) == state.getParameterText (i),
                                    "a copied code gives the same state");
        }
        else
        {
            fuzzsupport::check (state.getStateCode ({}) == before, "a refused code changes nothing");
        }
    }

    // Collections from outside (the configuration file) go through the same guarded parser.
    auto element = OutsideXml::parse (text, OutsideXml::settingsFile);
    if (element == nullptr)
        return 0;

    // As a collection (factory presets, the "presets" element of the configuration file).
    auto manager = makeManager();
    manager->loadPresetsXml (*element);
    fuzzparameters::checkAllInRange (*manager);
    for (int i = 0; i < 7; ++i)
        if (manager->selectNextPreset())
            fuzzparameters::checkAllInRange (*manager);
    manager->loadUserPresets (*element, true);
    fuzzparameters::checkAllInRange (*manager);

    // As a pasted state code.
    auto pasted = makeManager();
    PresetSlot slot (pasted->getCount());
    pasted->readPresetElement (slot, *element);
    pasted->applyPreset (slot, true, true);
    fuzzparameters::checkAllInRange (*pasted);

    juce::XmlElement code ("VEKSulcatoZAN");
    pasted->writeCurrentPresetXml (code);
    auto again = makeManager();
    PresetSlot slotAgain (again->getCount());
    again->readPresetElement (slotAgain, code);
    again->applyPreset (slotAgain, true, true);
    for (int i = 0; i < pasted->getCount(); ++i)
        fuzzsupport::check (pasted->getParameter (i).getText() == again->getParameter (i).getText(),
                            "a copied state code pastes back unchanged");
    return 0;
}
