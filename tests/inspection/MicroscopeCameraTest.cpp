/*
 * Checks the matrices of the microscope view by sending known disc points through them and
 * comparing where they land. Each camera test sets its values through one helper, builds a frame
 * from them and projects points from it, so what is tested is the resting view and not a movement
 * towards it. The cases cover elevation, rotation, zoom and both dolly modes, because centring,
 * view width and depth precision must hold in each combination tried. The last test covers the
 * matrix used for normals on its own.
 */
#include "inspection/MicroscopeCamera.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using Camera = MicroscopeCamera;
using Vector = juce::Vector3D<float>;

Camera::Values settled (double radius, double rotation, double elevation, float zoom, bool dolly)
{
    auto v = Camera::initialValues();
    v[Camera::viewRadius].target = radius;
    v[Camera::discRotation].target = rotation;
    v[Camera::elevation].target = elevation;
    Camera::applyZoomModel (v, zoom, dolly);
    // Snapping comes last, after the zoom model has had its turn, so that the values it sets
    // settle too. Otherwise a frame would show a state on the way to the targets.
    for (auto& value : v)
        value.snap();
    return v;
}

TEST (MicroscopeCamera, TheLookedAtPointIsInTheMiddleAtTheCameraDistance)
{
    for (double elevation : { 0.0, -0.7, -1.5, 0.3 })
    {
        for (double rotation : { 0.0, 2.0 })
        {
            SCOPED_TRACE (juce::String (elevation) + " " + juce::String (rotation));
            const auto values = settled (0.12, rotation, elevation, 32.0f, false);
            const auto f = Camera::makeFrame (values, 640.0f, 400.0f, true);

            // The same point serves both rotations, so turning the disc must not move the view off
            // it.
            const Vector looked (0.12f, 0.0f, 0.0f);
            const auto eye = Camera::transform (f.view, looked);
            EXPECT_NEAR (eye.x, 0.0f, 1e-6f);
            EXPECT_NEAR (eye.y, 0.0f, 1e-6f);
            // Eye space looks along negative z, so a point 0.4 m in front of the camera has z =
            // -0.4.
            EXPECT_NEAR (eye.z, -0.4f, 1e-6f);

            const auto ndc = Camera::project (f.discProjection * f.view, looked);
            EXPECT_NEAR (ndc.x, 0.0f, 1e-5f);
            EXPECT_NEAR (ndc.y, 0.0f, 1e-5f);

            // The camera position sent to the shaders is where the view matrix puts the eye.
            const auto cameraInEye = Camera::transform (f.view, f.cameraPosition);
            EXPECT_NEAR (cameraInEye.length(), 0.0f, 1e-5f);
        }
    }
}

TEST (MicroscopeCamera, TheViewSpans4000OverZoomMillimetres)
{
    for (float zoom : { 10.0f, 32.0f, 16384.0f })
    {
        for (bool dolly : { false, true })
        {
            const auto f = Camera::makeFrame (settled (0.1, 0.0, 0.0, zoom, dolly), 800.0f, 500.0f, true);
            // At zoom 10 this is 0.2 m, half of a 400 mm view; at 16384 it is 0.12 mm. Both dolly
            // modes must show the same width.
            const float halfWidth = 2.0f / zoom; // metres either side of the middle: 4000 / zoom mm in all
            // A horizontal coordinate of 1 is the right edge of the window, so the point half a
            // view width from the middle must land there.
            const auto edge = Camera::project (f.discProjection * f.view, { 0.1f + halfWidth, 0.0f, 0.0f });
            EXPECT_NEAR (edge.x, 1.0f, 1e-3f) << zoom << (dolly ? " dolly" : "");
        }
    }
}

TEST (MicroscopeCamera, DepthStepsResolveAGroove25MicrometresDeepAtEveryZoom)
{
    // Window depth of the surface and of a point 25 um below it, in steps of a 24-bit depth buffer.
    for (float zoom : { 10.0f, 32.0f, 16384.0f })
    {
        for (bool dolly : { false, true })
        {
            for (double elevation : { 0.0, -1.2 })
            {
                const auto f = Camera::makeFrame (settled (0.1, 0.0, elevation, zoom, dolly), 800.0f, 500.0f, true);
                const auto m = f.discProjection * f.view;
                const auto surface = Camera::project (m, { 0.1f, 0.0f, 0.0f });
                const auto bottom = Camera::project (m, { 0.1f, 0.0f, -25e-6f });
                // Normalised depth runs from -1 to 1, so half the difference is the share of the
                // window's depth range, and 2^24 = 16777216 turns it into buffer steps. Eight
                // steps need a normalised difference of about 9.5e-7.
                const double steps = std::abs ((double) bottom.z - (double) surface.z) * 0.5 * 16777216.0;
                EXPECT_GE (steps, 8.0) << zoom << (dolly ? " dolly " : " ") << elevation;
                // The surface itself has to lie between the near and far planes, or it would be
                // clipped however fine the steps are.
                EXPECT_LT (std::abs (surface.z), 1.0f);
            }
        }
    }
}

TEST (MicroscopeCamera, NormalMatrixIsTheInverseTransposeOrTheIdentity)
{
    // A rotation is its own inverse transpose; a scale by 2 becomes a scale by 1/2.
    const auto rotation = juce::Matrix3D<float>::rotation ({ 0.3f, -0.2f, 1.1f });
    const auto n = Camera::normalMatrix (rotation);
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR (n.mat[i], rotation.mat[i], 1e-6f) << i;

    const juce::Matrix3D<float> scale (2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1);
    EXPECT_NEAR (Camera::normalMatrix (scale).mat[0], 0.5f, 1e-7f);

    // A default matrix is the identity. Zeroing one diagonal element makes the determinant 0, so
    // no inverse exists and the identity is expected in its place.
    juce::Matrix3D<float> singular;
    singular.mat[5] = 0.0f;
    const auto identity = Camera::normalMatrix (singular);
    // In a 4 by 4 matrix stored as 16 values the diagonal sits at 0, 5, 10 and 15.
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ (identity.mat[i], (i % 5 == 0) ? 1.0f : 0.0f) << i;
}
}
