// The plug-in state chunk as a host hands it back: saved by any version, damaged on disk or in transit, or
// not ours at all. It goes the host's way in, through setStateInformation of a small processor over every
// parameter kind. Whatever the bytes: the document a restore reads is taken where JUCE's parser takes the
// text and holds what it holds, every value stays finite and in range, a chunk that is refused changes
// nothing, and the state that was taken saves and restores unchanged.
#include "framework/QuorvaneLabsAudioProcessor.h"
#include "framework/StateChunk.h"
#include "fuzz/FuzzParameters.h"
#include "fuzz/FuzzSupport.h"

#include <vector>

namespace
{
struct FuzzProcessor : QuorvaneLabsAudioProcessor
{
    static std::unique_ptr<ParamManager> params()
    {
        auto manager = std::make_unique<ParamManager> (fuzzparameters::numKinds(), 3, 4);
        for (int i = 0; i < fuzzparameters::numKinds(); ++i)
            manager->setParameter (i, fuzzparameters::makeParameter ((uint8_t) i));
        manager->setProperty ("seed", "1");
        manager->initialisePresetSlots();
        return manager;
    }

    FuzzProcessor()
        : QuorvaneLabsAudioProcessor (params(), {},
                                      BusesProperties().withInput ("In", juce::AudioChannelSet::stereo())
                                                       .withOutput ("Out", juce::AudioChannelSet::stereo()),
                                      {})
    {
    }

    void parameterChanged (int) override {}

    std::vector<juce::String> texts()
    {
        std::vector<juce::String> result;
        auto& state = getStateManager();
        for (int i = 0; i < state.getNumParameters(); ++i)
            result.push_back (state.getParameterText (i));
        return result;
    }
};
}

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    // The processor reads and may write the product's configuration and global settings files.
    fuzzsupport::useTemporaryHome();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size < 1 || size > (size_t) (1 << 20))
        return 0;

    const auto chunk = fuzzsupport::chunkFromInput (data, size);

    // A restore reads the document pugixml makes (or JUCE's parser, where the two would differ): it takes what
    // JUCE's parser takes, and holds what it holds of what a restore reads.
    const auto juces = StateChunk::read (chunk.getData(), (int) chunk.getSize(), QuorvaneLabsAudioProcessor::stateRootTag);
    const auto document = StateChunk::readDocument (chunk.getData(), (int) chunk.getSize(), QuorvaneLabsAudioProcessor::stateRootTag);
    fuzzsupport::check ((document != nullptr) == (juces != nullptr), "the document is taken where JUCE's parser takes it");
    if (juces != nullptr && document != nullptr)
    {
        const auto root = document->getRoot();
        for (int i = 0; i < juces->getNumAttributes(); ++i)
            fuzzsupport::check (document->stringOf (root.attribute (juces->getAttributeName (i).toRawUTF8()))
                                    == juces->getStringAttribute (juces->getAttributeName (i)),
                                "the root's values are JUCE's");
        for (const char* name : { "param", "logical" })
        {
            const auto* expected = juces->getChildByName (name);
            const auto node = StateChunk::Document::childNamed (root, name);
            fuzzsupport::check ((expected != nullptr) == (bool) node, "the document has the elements JUCE's has");
            if (expected != nullptr && node)
                fuzzsupport::check (document->toXmlElement (node)->toString() == expected->toString(), "the elements are JUCE's");
        }
    }

    FuzzProcessor target;
    const auto before = target.texts();
    const bool accepted = juces != nullptr;
    target.setStateInformation (chunk.getData(), (int) chunk.getSize());
    fuzzparameters::checkAllInRange (target.getStateManager().getParamManager());
    if (! accepted)
        fuzzsupport::check (target.texts() == before, "a refused chunk changes nothing");

    const auto preset = target.getCurrentProgram();
    fuzzsupport::check (preset >= 0 && preset < juce::jmax (1, target.getNumPrograms()), "the current program is valid");

    juce::MemoryBlock saved;
    target.getStateInformation (saved);
    FuzzProcessor restored;
    restored.setStateInformation (saved.getData(), (int) saved.getSize());
    fuzzsupport::check (restored.texts() == target.texts(), "a saved state restores unchanged");
    fuzzsupport::check (restored.getCurrentProgram() == preset, "the current program restores unchanged");
    return 0;
}
