#pragma once

#include "inspection/AnimatedValue.h"

#include <juce_opengl/juce_opengl.h>

#include <array>

/** The groove microscope's camera and light positions: seven animated values and the matrices made from
    their current values.

    The camera looks at the point (viewRadius, 0, 0) of the disc from `distance`, orbiting it about the x
    axis by `elevation` (0: straight down onto the disc); the disc turns about the z axis by `discRotation`.
    World units are metres; the disc lies in the plane z = 0.

    Matrices are juce::Matrix3D in OpenGL order (what the shaders multiply: projection x view x model x p).
    Plain data: the render thread owns the one it draws with. */
struct MicroscopeCamera
{
    enum Value
    {
        viewRadius = 0,       ///< metres
        discRotation,         ///< radians, angular
        elevation,            ///< radians
        distance,             ///< metres from the camera to the looked-at point
        lensZoom,             ///< the lens's magnification; the horizontal half-angle has tangent 5 / lensZoom
        lightAngle,           ///< degrees
        lightElevationOffset, ///< key lights' elevation offset, 0.5 = the camera's
        numValues
    };

    using Values = std::array<AnimatedValue, numValues>;

    /** The settings and targets a camera reset gives: the view radius and rotation 0, straight down, 0.4 m
        away through lens zoom 32, the key lights at 40 degrees with elevation offset 0.46 (also its user
        value). The user values of the others are kept from `previous`. */
    static Values resetValues (const Values& previous);

    /** The values as constructed: resetValues of zeros. */
    static Values initialValues();

    /** The lens model of the zoom control (10..16384): a telephoto lens at a fixed 0.4 m, or, in dolly
        mode, a fixed lens (zoom 16) that moves to 6.4 / zoom metres. Writes the two targets. */
    static void applyZoomModel (Values& values, float zoom, bool dollyMode) noexcept;

    /** A frustum (OpenGL order) with the lens's angle of view: horizontal half-angle tangent 5 / lensZoom,
        the vertical side following the aspect ratio height / width. */
    static juce::Matrix3D<float> frustum (float lensZoom, float width, float height, float nearPlane, float farPlane) noexcept;

    /** Near and far planes for drawing the disc, the groove and the spindle: near = max (0.0001, distance / 8)
        and far = distance + 1 m, so that a groove tens of micrometres deep spans many steps of a 24-bit depth
        buffer at every zoom. */
    static std::pair<float, float> discDepthPlanes (float distance) noexcept;

    /** The environment box's planes: 0.0001 m and 4 m. */
    static constexpr float environmentNear = 0.0001f, environmentFar = 4.0f;

    /** inverse (transpose (m)), with the 4x4 determinant expanded by cofactors; the identity when m is
        singular. */
    static juce::Matrix3D<float> normalMatrix (const juce::Matrix3D<float>& modelView) noexcept;

    /** m x (p, 1) divided by its w: clip coordinates to normalised device coordinates. */
    static juce::Vector3D<float> project (const juce::Matrix3D<float>& m, juce::Vector3D<float> p) noexcept;

    /** m x (p, 1) without the division (w dropped). */
    static juce::Vector3D<float> transform (const juce::Matrix3D<float>& m, juce::Vector3D<float> p) noexcept;

    struct Frame
    {
        juce::Matrix3D<float> discProjection, environmentProjection;
        juce::Matrix3D<float> view;
        juce::Matrix3D<float> discModel, environmentModel;
        juce::Matrix3D<float> discNormal, environmentNormal;
        juce::Vector3D<float> cameraPosition;
        std::array<juce::Vector3D<float>, 4> lightPositions;
    };

    /** Everything a frame needs from the current values, for a view of width x height logical pixels. */
    static Frame makeFrame (const Values& values, float width, float height, bool microscopeMode) noexcept;
};
