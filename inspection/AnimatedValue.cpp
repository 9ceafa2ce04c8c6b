/*
 * Moves a value towards its target by a share of the remaining distance, so it slows as it gets
 * near. configure turns a base into the rate behind that share. advance applies it to current once
 * per frame, and isMoving then reports any distance left or a fresh jump.
 */
#include "inspection/AnimatedValue.h"

#include <algorithm>
#include <cmath>

double AnimatedValue::rateForBase (double base) noexcept
{
    return -20.0 * std::log2 (base);
}

void AnimatedValue::configure (double newMaxStep, double newTolerance, double base, bool isAngular, double newTarget) noexcept
{
    maxStep = newMaxStep;
    tolerance = newTolerance;
    rate = rateForBase (base);
    angular = isAngular;
    target = newTarget;
}

void AnimatedValue::takeSettingsFrom (const AnimatedValue& other) noexcept
{
    maxStep = other.maxStep;
    target = other.target;
    tolerance = other.tolerance;
    angular = other.angular;
    rate = other.rate;
    userValue = other.userValue;
}

double AnimatedValue::distanceToTarget() const noexcept
{
    if (! angular)
        return target - current;

    constexpr double pi = 3.14159265358979323846;
    // fmod keeps the sign of its first argument, so a negative one can end below -pi and needs a
    // turn added. From -3 to 3: -2.858 - pi = -6, then 0.283, returned as -0.283.
    double d = std::fmod (current - target + pi, 2.0 * pi) - pi;
    if (d < -pi)
        d += 2.0 * pi;
    return -d;
}

void AnimatedValue::snap() noexcept
{
    current = target;
    snapped = true;
}

void AnimatedValue::advance (double seconds, bool shouldSnap) noexcept
{
    if (shouldSnap)
    {
        snap();
        return;
    }

    const double delta = distanceToTarget();
    // Negated so that a NaN distance also ends on the target.
    if (! (std::abs (delta) > tolerance))
    {
        current = target;
        return;
    }

    // base^20 is the fraction one frame at 60 per second covers; (1 - base^20)^frames of the distance is left
    // after `frames` such frames, whatever their actual number.
    const double frames = 60.0 * std::clamp (seconds, 0.0, maxFrameSeconds);
    const double perFrame = std::exp2 (-rate);
    const double fraction = 1.0 - std::pow (1.0 - perFrame, frames);
    const double limit = maxStep * frames;
    current += std::clamp (delta * fraction, -limit, limit);
}

bool AnimatedValue::isMoving() noexcept
{
    const bool moving = std::abs (distanceToTarget()) > tolerance || snapped;
    snapped = false;
    return moving;
}
