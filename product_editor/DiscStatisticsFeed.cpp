#include "product_editor/DiscStatisticsFeed.h"

#include "ui/Palette.h"

#include <cmath>

namespace
{
    constexpr double step = 1e-5;

    /** Metres in steps, rounded to 1e-9 of a step first: 70 um is 6.999999999999999 steps in doubles. */
    double inSteps (double metres) { return std::round (metres / step * 1e9) / 1e9; }

    HeatScale make (double t0, double t1, double t2, double t3, double t4, juce::Colour low, juce::Colour mid, juce::Colour high)
    {
        HeatScale s;
        s.t0 = (float) t0;
        s.t1 = (float) t1;
        s.t2 = (float) t2;
        s.t3 = (float) t3;
        s.t4 = (float) t4;
        s.low = low;
        s.mid = mid;
        s.high = high;
        return s;
    }

    double finiteOr (double x, double fallback) { return std::isfinite (x) ? x : fallback; }
}

double DiscStatisticsFeed::floorToStep (double metres) noexcept { return std::floor (inSteps (metres)) * step; }
double DiscStatisticsFeed::ceilToStep (double metres) noexcept { return std::ceil (inSteps (metres)) * step; }

int DiscStatisticsFeed::slotsPerRevolution (double rpm) noexcept
{
    if (! (rpm > 0.0) || ! std::isfinite (rpm))
        return 0;
    return (int) std::floor (60.0 / rpm * slotRate + 0.5);
}

HeatScale DiscStatisticsFeed::widthScale (double minWidth, double nominalWidth, double maxWidth)
{
    const auto t1 = floorToStep (nominalWidth), t3 = ceilToStep (nominalWidth);
    return make (floorToStep (minWidth), t1, (t1 + t3) / 2.0, t3, ceilToStep (maxWidth), Palette::rangePeach, Palette::nearBlack,
                 Palette::rangeBlue);
}

HeatScale DiscStatisticsFeed::landScale (double nominalLand)
{
    const auto m = std::max (1e-5, 2.0 * nominalLand);
    return make (nominalLand, m, m, m, m, Palette::rangePink, Palette::nearBlack, Palette::nearBlack);
}

HeatScale DiscStatisticsFeed::excursionScale (double top)
{
    const auto half = top / 2.0;
    return make (0.0, half, half, half, top, Palette::nearBlack, Palette::nearBlack, juce::Colour (0xffb98ffe));
}

void DiscStatisticsFeed::clear (Output& out)
{
    out.records = std::make_shared<std::vector<DiscStatsRecord>>();
    out.heat.setSize (numHeatChannels, 0);
}

void DiscStatisticsFeed::build (const CoarsePlacementModel& model, double initialGrooveWidthUm, double landUm,
                                double speedChoiceRpm, Output& out)
{
    const int count = (int) std::min<std::int64_t> (std::max<std::int32_t> (0, model.slotCount), (std::int64_t) model.slots.size());
    const double w0 = initialGrooveWidthUm * 1e-6;
    const double l0 = landUm * 1e-6;

    out.minWidth = model.narrowWidthTracker.getValue (0);
    out.nominalWidth = w0;
    out.maxWidth = model.wideWidthTracker.getValue (0);
    out.nominalLand = l0;
    out.maxExcursion = std::max (minimumExcursionTop, finiteOr (model.excursionTracker.getValue (0), 0.0));
    out.widthScale = widthScale (out.minWidth, w0, out.maxWidth);
    out.landScale = landScale (l0);
    out.excursionScale = excursionScale (out.maxExcursion);

    auto records = std::make_shared<std::vector<DiscStatsRecord>> ((size_t) count);
    out.heat.setSize (numHeatChannels, count, false, true, false);
    out.heat.clear();

    const double rpm = model.rpm > 0.0 && std::isfinite (model.rpm) ? model.rpm : speedChoiceRpm;
    const int s = slotsPerRevolution (rpm);
    const double widthSpan = 1.1e-4 - w0;

    for (int i = 0; i < count; ++i)
    {
        const auto& f = model.slots[(size_t) i];
        auto& r = (*records)[(size_t) i];
        r.radius = f.radius;
        r.excursionInner = f.lateralMin;
        r.excursionOuter = f.lateralMax;
        r.width = -2.0 * (f.minusHalfWidth + f.verticalMin);
        r.velocity = f.velocity;

        // The previous revolution lies further out, the next one further in; a slot of the first revolution
        // has only the next.
        if (s > 0 && i >= s)
        {
            const auto& g = model.slots[(size_t) (i - s)];
            r.land = (g.radius + g.minusHalfWidth + g.lateralMin + g.verticalMin) - (f.radius + f.lateralMax - f.minusHalfWidth - f.verticalMin);
        }
        else if (s > 0 && i + s < count)
        {
            const auto& h = model.slots[(size_t) (i + s)];
            r.land = (f.radius + f.minusHalfWidth + f.lateralMin + f.verticalMin) - (h.radius + h.lateralMax - h.minusHalfWidth - h.verticalMin);
        }
        else
            r.land = DiscStatsRecord::noLand;

        out.heat.setSample (0, i, (float) (r.largestExcursion() / 8e-5));
        out.heat.setSample (1, i, (float) (widthSpan != 0.0 ? (r.width - w0) / widthSpan : 0.0));
        out.heat.setSample (2, i, (float) (r.velocity * 2.0));
        out.heat.setSample (3, i, (float) (r.land / 1.5e-4));
    }
    out.records = std::move (records);
}
