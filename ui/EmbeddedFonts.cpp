#include "ui/EmbeddedFonts.h"

#include "BinaryData.h"
#include "framework/LastInstanceHook.h"
#include "ui/MemoryTypeface.h"

#include "dsp/AudioMemory.h"

namespace
{
    // Guards building and deleting the set. A function-local static so that it exists before any caller,
    // whatever the order of static initialisation; it is re-entrant, which lets the constructing thread
    // come back in and be told "no instance" instead of deadlocking.
    juce::CriticalSection& fontLock()
    {
        static juce::CriticalSection lock;
        return lock;
    }

    // Set only under the font lock, by the thread that builds the set.
    bool constructing = false;

    // A fork copies the set as the parent's threads go on: it takes the lock where it is free. Where another thread
    // holds it (an editor opening builds the set, the last instance going deletes it) the child finds it free all
    // the same, and builds a set of its own at its first use if none was whole (one being built lies in the heap
    // still, never freed there; one being deleted was no longer the instance). The fork never waits for it.
    bool fontsTakenByFork = false; // forks come one at a time

    void takeFontsForFork() { fontsTakenByFork = fontLock().tryEnter(); }

    void letGoOfFontsAfterFork()
    {
        if (fontsTakenByFork)
            fontLock().exit();
    }

    void remakeFontsInChild()
    {
        AudioMemory::remakeInChild (fontLock());
        if (! fontsTakenByFork)
            constructing = false;
    }

    // As the library loads, the lock made first: a child would wait for ever on a one-time set-up that another
    // thread was in at the fork.
    [[maybe_unused]] const bool fontsForkLockAdded = (fontLock(),
                                                      AudioMemory::addForkLock (takeFontsForFork, letGoOfFontsAfterFork, remakeFontsInChild),
                                                      true);

    juce::Typeface::Ptr makeTypeface (const char* data, int size)
    {
        return MemoryTypeface::create (data, (size_t) size);
    }
}

std::atomic<EmbeddedFonts*> EmbeddedFonts::instance { nullptr };
void (*EmbeddedFonts::constructionProbeForTesting)() = nullptr;

EmbeddedFonts::EmbeddedFonts()
    : regular (makeTypeface (BinaryData::opensansregularwebfont_ttf, BinaryData::opensansregularwebfont_ttfSize))
    , semiBold (makeTypeface (BinaryData::opensanssemiboldwebfont_ttf, BinaryData::opensanssemiboldwebfont_ttfSize))
    , bold (makeTypeface (BinaryData::opensansboldwebfont_ttf, BinaryData::opensansboldwebfont_ttfSize))
{
    if (constructionProbeForTesting != nullptr)
        constructionProbeForTesting();
}

EmbeddedFonts::~EmbeddedFonts()
{
    auto* self = this;
    instance.compare_exchange_strong (self, nullptr);
}

EmbeddedFonts* EmbeddedFonts::getInstance()
{
    if (auto* existing = instance.load (std::memory_order_acquire))
        return existing;

    const juce::ScopedLock lock (fontLock());

    if (auto* existing = instance.load (std::memory_order_acquire))
        return existing;

    if (constructing)
        return nullptr;

    constructing = true;
    auto* created = new EmbeddedFonts();
    instance.store (created, std::memory_order_release);
    constructing = false;
    // The set lives until the last processor of the process leaves (registry lock, then the font lock).
    LastInstanceHook::set (&EmbeddedFonts::deleteInstance);
    return created;
}

bool EmbeddedFonts::hasInstance() { return instance.load (std::memory_order_acquire) != nullptr; }

void EmbeddedFonts::deleteInstance()
{
    const juce::ScopedLock lock (fontLock());
    delete instance.exchange (nullptr, std::memory_order_acq_rel);
}

juce::Font EmbeddedFonts::fontOf (const juce::Typeface::Ptr EmbeddedFonts::*face, float height)
{
    if (auto* fonts = getInstance())
        return juce::Font (fonts->*face).withHeight (height);

    return juce::Font (height);
}

juce::Font EmbeddedFonts::getRegularFont (float height)
{
    return fontOf (&EmbeddedFonts::regular, height);
}

juce::Font EmbeddedFonts::getSemiBoldFont (float height)
{
    return fontOf (&EmbeddedFonts::semiBold, height);
}

juce::Font EmbeddedFonts::getBoldFont (float height)
{
    return fontOf (&EmbeddedFonts::bold, height);
}

juce::Typeface::Ptr getIconTypeface()
{
    // Made under the font lock, as the Open Sans set is: one typeface at a time.
    static const juce::Typeface::Ptr icons = []
    {
        const juce::ScopedLock lock (fontLock());
        return makeTypeface (BinaryData::fontawesomewebfont_ttf, BinaryData::fontawesomewebfont_ttfSize);
    }();
    return icons;
}

void drawIconGlyph (juce::Graphics& g, int codepoint, float height, juce::Rectangle<float> area)
{
    g.setFont (juce::Font (getIconTypeface()).withHeight (height));
    g.drawText (juce::String::charToString ((juce::juce_wchar) codepoint), area, juce::Justification::centred, false);
}
