#pragma once

#include "ui/HeatScale.h"

#include <juce_audio_utils/juce_audio_utils.h>

/** The inspection page's overview: the min/max waveform of whatever the page feeds it (the microscope's two
    groove channels, or one of the four disc-statistics channels at 195 values per second), filled with one
    colour or with a gradient made from a heat-map colour scale. The data live in a juce::AudioThumbnail that
    stores the fed samples one to one, so the page feeds data already reduced. The drawing is cached in an
    image until the next repaint.

    The page writes `channel` (-1 for all channels, else the one channel to draw) and `baselineAtBottom`
    (draw a single channel at twice the height, so its zero line lies on the bottom edge) and repaints.
    Message thread only; JUCE's thumbnail cache runs a thread of its own. */
class ThumbnailComponent : public juce::Component, public juce::ChangeListener
{
public:
    ThumbnailComponent();
    ~ThumbnailComponent() override;

    /** Replaces the data: clear, reset to the buffer's channels and length at sampleRate, add the whole buffer
        as one block. Samples that are not finite are drawn as 0; a rate that is not positive leaves the
        thumbnail empty. The thumbnail's change message repaints. */
    void setWaveformData (const juce::AudioBuffer<float>& buffer, double sampleRate);
    /** Empties the thumbnail (the page's mode switch). */
    void clearWaveform();

    /** A single-colour fill; repaints. */
    void setWaveformColour (juce::Colour colour);
    /** A fill from a heat-map scale for a component of the given height whose top edge is the value top and
        bottom edge the value bottom; repaints. A scale with no positive span fills with its mid colour. */
    void setColourScale (const HeatScale& scale, int height, double top, double bottom);
    /** Draw the whole length divided by the zoom instead of the whole length but at least 10 s; repaints. */
    void setFitWholeLength();
    /** The drawn span's divisor and start in seconds; repaints. A zoom that is not positive reads as 1, a
        start that is not finite as 0. */
    void setVisibleRange (double newZoom, double newViewStart);

    /** The colour of lighten(c): each of red, green and blue two thirds of the way back from white. */
    static juce::Colour lighten (juce::Colour c) noexcept;

    juce::AudioThumbnail& getThumbnail() noexcept { return thumbnail; }
    const juce::AudioThumbnail& getThumbnail() const noexcept { return thumbnail; }
    const juce::ColourGradient& getWaveformFill() const noexcept { return waveformFill; }
    bool fitsWholeLength() const noexcept { return fitWholeLength; }
    double getZoom() const noexcept { return zoom; }
    double getViewStart() const noexcept { return viewStart; }

    /** The vertical area each drawn channel takes, in drawing order (empty when nothing is drawn). */
    std::vector<std::pair<int, juce::Rectangle<int>>> getChannelAreas() const;

    void paint (juce::Graphics&) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    int channel = -1;
    bool baselineAtBottom = false;

    /** Gap between the two channel bands, half above and half below the middle. */
    static constexpr int bandGap = 10;

private:
    // Declared in this order so the thumbnail goes first, then the cache (stopping its thread), then the
    // format manager.
    juce::AudioFormatManager formatManager;
    juce::AudioThumbnailCache thumbnailCache { 5 };
    juce::AudioThumbnail thumbnail { 1, formatManager, thumbnailCache };

    juce::ColourGradient waveformFill;
    bool fitWholeLength = false;
    double zoom = 1.0;
    double viewStart = 0.0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ThumbnailComponent)
};
