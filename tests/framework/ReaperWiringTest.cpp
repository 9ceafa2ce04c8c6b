// The bridge wired the way the processor base wires it, through JUCE 7's own VST3 and VST2 extension points,
// so a signature change on either side shows up here.

#include "framework/ReaperBridge.h"
#include "framework/ReaperVendorQuery.h"
#include "tests/support/ReaperFakes.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <gtest/gtest.h>

namespace
{
    // Keeps the table by reference, so the table must outlive the processor. ParameterAccess is a
    // private base: only the class's own methods can pass *this as one.
    class WiredProcessor final : public juce::VST3ClientExtensions,
                                 public juce::VSTCallbackHandler,
                                 private ReaperVendorQuery::ParameterAccess
    {
    public:
        explicit WiredProcessor (ReaperApiTable& tableToUse, bool hostIsReaperToUse)
            : table (tableToUse), hostIsReaper (hostIsReaperToUse)
        {
        }

        // The first successful binding stays. If bindVst3 gives null, as it does for a host that
        // is not REAPER, the VST2 callback may still bind later.
        void setIHostApplication (Steinberg::FUnknown* context) override
        {
            if (reaperBridge == nullptr)
                reaperBridge = ReaperBridge::bindVst3 (context, table);
        }

        void handleVstHostCallbackAvailable (std::function<VstHostCallbackType>&& callback) override
        {
            if (reaperBridge == nullptr)
                reaperBridge = ReaperBridge::bindVst2 (std::move (callback), hostIsReaper, table);
        }

        juce::pointer_sized_int handleVstManufacturerSpecific (juce::int32 index, juce::pointer_sized_int value,
                                                               void* ptr, float opt) override
        {
            return ReaperVendorQuery::handle (index, value, ptr, opt, *this);
        }

        // Passes a null pointer when nothing is bound, and then prepared alone decides the answer.
        bool isHostProcessing() const { return ReaperBridge::isHostProcessing (reaperBridge.get(), prepared); }

        void updateNameFromHost()
        {
            if (reaperBridge != nullptr)
                reaperBridge->updateNameFromHost (instanceNameIsAutomatic, [this] (const juce::String& name)
                {
                    // Clearing the flag makes the first name final: the next call hands the bridge
                    // false, and the name stays as it is.
                    instanceName = name + " (1)";
                    instanceNameIsAutomatic = false;
                });
        }

        std::unique_ptr<ReaperBridge> reaperBridge;
        bool prepared = false;
        juce::String instanceName { "VEK Sulcato ZAN (1)" };
        bool instanceNameIsAutomatic = true;

    private:
        int getNumSteps (int index) const override { return index == 3 ? 2 : 0; }

        bool textToNormalised (int, const juce::String& text, double& normalised) const override
        {
            // The number read is used as the normalised value without scaling, so "0.75" comes
            // back as "0.750000".
            normalised = text.getDoubleValue();
            return text.containsOnly ("0123456789.");
        }

        ReaperApiTable& table;
        bool hostIsReaper;
    };
} // namespace

TEST (ReaperWiring, Vst3HostContextBindsThroughJucesExtension)
{
    // The fake's state is shared across the namespace, so values set elsewhere must not leak into
    // the checks below.
    fakereaper::reset();
    ReaperApiTable table;
    fakereaper::Vst3HostContext context (fakereaper::Vst3HostContext::Mode::reaper);

    {
        // The inner scope destroys the processor, and the bridge with it, before the references
        // are counted at the end.
        WiredProcessor processor (table, false);
        // Calling through the base reference proves that the method really overrides JUCE's
        // virtual one.
        juce::VST3ClientExtensions& extensions = processor;
        extensions.setIHostApplication (&context);
        ASSERT_NE (processor.reaperBridge, nullptr);

        // prepared is still false here, so a true answer can only come from the bridge.
        fakereaper::state.audioRunning = 1;
        EXPECT_TRUE (processor.isHostProcessing());

        fakereaper::state.takeName = "Vocal";
        processor.updateNameFromHost();
        EXPECT_EQ (processor.instanceName, "VEK Sulcato ZAN \"Vocal\" (1)");

        fakereaper::state.takeName = "Lead";
        processor.updateNameFromHost();
        EXPECT_EQ (processor.instanceName, "VEK Sulcato ZAN \"Vocal\" (1)");
    }

    // Only the context's own reference is left, so the bridge has given back each one it took.
    EXPECT_EQ (context.references, 1);
}

TEST (ReaperWiring, OutsideReaperTheProcessorKeepsItsOwnAnswers)
{
    ReaperApiTable table;
    fakereaper::Vst3HostContext other (fakereaper::Vst3HostContext::Mode::otherHost);
    WiredProcessor processor (table, false);

    // Both ways of binding are tried in turn and neither may leave a bridge: the context is
    // another host's, and hostIsReaper is false for the callback.
    processor.setIHostApplication (&other);
    processor.handleVstHostCallbackAvailable ([] (juce::int32, juce::int32, juce::pointer_sized_int, void*, float)
                                              -> juce::pointer_sized_int { return 0; });
    EXPECT_EQ (processor.reaperBridge, nullptr);

    processor.prepared = true;
    EXPECT_TRUE (processor.isHostProcessing());
    processor.updateNameFromHost();
    EXPECT_EQ (processor.instanceName, "VEK Sulcato ZAN (1)");

    // The vendor queries are answered all the same.
    char text[256] = "0.75";
    // handle gets the processor itself and not the bridge, so it answers with none bound.
    // Parameter 3, asked below, is the one that has steps.
    EXPECT_EQ (processor.handleVstManufacturerSpecific (27, 0, text, 0.0f), 0xbeef);
    EXPECT_STREQ (text, "0.750000");
    EXPECT_EQ (processor.handleVstManufacturerSpecific (8, 3, nullptr, 0.0f), 0xbeef);
}
