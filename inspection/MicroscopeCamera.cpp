/*
 * Turns the camera's animated values into the matrices and light positions of one frame. The reset
 * and zoom functions only prepare settings and targets, while makeFrame reads current values, so a
 * new target leaves the picture alone until the current values move. makeFrame takes the
 * projections from frustum, builds the view and model matrices, and derives the normal matrices
 * from them. Nothing is kept between calls: the functions work on their arguments alone.
 */
#include "inspection/MicroscopeCamera.h"

#include <algorithm>
#include <cmath>

using Matrix = juce::Matrix3D<float>;
using Vector = juce::Vector3D<float>;

MicroscopeCamera::Values MicroscopeCamera::resetValues (const Values& previous)
{
    Values v = previous;
    v[viewRadius].configure (10000.0, 1e-8, 0.91, false, 0.0);
    v[discRotation].configure (120.0, 1e-8, 0.88, true, 0.0);
    v[elevation].configure (0.07, 1e-5, 0.89, false, 0.0);
    v[distance].configure (100000.0, 1e-8, 0.91, false, 0.4);
    v[lensZoom].configure (1000000.0, 1e-8, 0.91, false, 32.0);
    v[lightAngle].configure (10.0, 1e-5, 0.9, false, 40.0);
    v[lightElevationOffset].configure (0.2, 1e-5, 0.9, false, 0.46);
    v[lightElevationOffset].userValue = 0.46;
    return v;
}

MicroscopeCamera::Values MicroscopeCamera::initialValues()
{
    return resetValues (Values {});
}

void MicroscopeCamera::applyZoomModel (Values& values, float zoom, bool dollyMode) noexcept
{
    // Both models show the same width at the looked-at point, 2 x distance x 5 / lensZoom = 4 /
    // zoom metres. At zoom 64 the telephoto lens gives 2 x 0.4 x 5 / 64 = 0.0625 m; the dolly, 0.1
    // m away, gives 2 x 0.1 x 5 / 16 = 0.0625 m.
    values[lensZoom].target = dollyMode ? 16.0 : (double) zoom;
    values[distance].target = dollyMode ? 6.4 / (double) zoom : 0.4;
}

Matrix MicroscopeCamera::frustum (float zoomOfLens, float width, float height, float nearPlane, float farPlane) noexcept
{
    // The lower bound keeps a lens zoom of zero from dividing by zero.
    const float half = nearPlane * 5.0f / std::max (zoomOfLens, 1.0e-6f);
    const float aspect = width > 0.0f ? height / width : 1.0f;
    return Matrix::fromFrustum (-half, half, -half * aspect, half * aspect, nearPlane, farPlane);
}

std::pair<float, float> MicroscopeCamera::discDepthPlanes (float distanceToPoint) noexcept
{
    // At 0.4 m the planes are 0.05 m and 1.4 m; closer than 0.8 mm the near plane stops at its
    // floor.
    return { std::max (0.0001f, distanceToPoint / 8.0f), distanceToPoint + 1.0f };
}

Vector MicroscopeCamera::transform (const Matrix& m, Vector p) noexcept
{
    // The matrix is stored by columns, so the translation sits in elements 12 to 14.
    const auto* a = m.mat;
    return { a[0] * p.x + a[4] * p.y + a[8] * p.z + a[12],
             a[1] * p.x + a[5] * p.y + a[9] * p.z + a[13],
             a[2] * p.x + a[6] * p.y + a[10] * p.z + a[14] };
}

Vector MicroscopeCamera::project (const Matrix& m, Vector p) noexcept
{
    const auto* a = m.mat;
    const float w = a[3] * p.x + a[7] * p.y + a[11] * p.z + a[15];
    const auto clip = transform (m, p);
    // A point with w = 0 has no finite projection and is returned undivided.
    return w != 0.0f ? clip / w : clip;
}

Matrix MicroscopeCamera::normalMatrix (const Matrix& modelView) noexcept
{
    // The transpose's inverse: the inverse of m, transposed. m[r][c] = mat[c * 4 + r].
    double m[4][4];
    // Widened to double because the cofactors subtract products of similar size, where floats
    // would lose digits.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            m[r][c] = modelView.mat[c * 4 + r];

    const auto minor3 = [&m] (int skipRow, int skipColumn)
    {
        double s[3][3];
        for (int r = 0, i = 0; r < 4; ++r)
        {
            if (r == skipRow)
                continue;
            for (int c = 0, j = 0; c < 4; ++c)
            {
                if (c == skipColumn)
                    continue;
                s[i][j++] = m[r][c];
            }
            // Advances only past rows that are kept, so the nine remaining elements fill s without
            // gaps.
            ++i;
        }
        return s[0][0] * (s[1][1] * s[2][2] - s[1][2] * s[2][1]) - s[0][1] * (s[1][0] * s[2][2] - s[1][2] * s[2][0])
             + s[0][2] * (s[1][0] * s[2][1] - s[1][1] * s[2][0]);
    };

    double cofactor[4][4];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            cofactor[r][c] = ((r + c) % 2 == 0 ? 1.0 : -1.0) * minor3 (r, c);

    double determinant = 0.0;
    for (int c = 0; c < 4; ++c)
        determinant += m[0][c] * cofactor[0][c];

    // Non-finite input ends here too, as its determinant is NaN or infinite.
    if (determinant == 0.0 || ! std::isfinite (determinant))
        return {};

    // inverse (m) = adjugate / det, adjugate[r][c] = cofactor[c][r]; its transpose is cofactor / det.
    Matrix result;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            result.mat[c * 4 + r] = (float) (cofactor[r][c] / determinant);
    return result;
}

MicroscopeCamera::Frame MicroscopeCamera::makeFrame (const Values& values, float width, float height, bool microscopeMode) noexcept
{
    const auto value = [&values] (Value v) { return values[(size_t) v].getValue(); };
    const float radius = value (viewRadius);
    const float elevationAngle = value (elevation);
    const float cameraDistance = value (distance);
    const float zoomOfLens = value (lensZoom);

    Frame f;
    const auto planes = discDepthPlanes (cameraDistance);
    f.discProjection = frustum (zoomOfLens, width, height, planes.first, planes.second);
    f.environmentProjection = frustum (zoomOfLens, width, height, environmentNear, environmentFar);

    // Turn the world about the x axis, on which the looked-at point lies, then move that point in front of
    // the camera: the camera orbits the point.
    f.view = Matrix::fromTranslation ({ -radius, 0.0f, -cameraDistance }) * Matrix::rotation ({ elevationAngle, 0.0f, 0.0f });

    f.discModel = Matrix::rotation ({ 0.0f, 0.0f, value (discRotation) });
    // Scales the cube of side 1 so that its faces lie 0.6 m from the origin.
    f.environmentModel = Matrix (1.2f, 0, 0, 0, 0, 1.2f, 0, 0, 0, 0, 1.2f, 0, 0, 0, 0, 1.0f);
    f.discNormal = normalMatrix (f.view * f.discModel);
    // The box's uniform scale is left out: it would change the length of the normals, not their
    // direction.
    f.environmentNormal = normalMatrix (f.view);

    f.cameraPosition = { radius, std::sin (elevationAngle) * cameraDistance, std::cos (elevationAngle) * cameraDistance };

    // The key lights stand half a metre away on either side of the view, raised with the camera.
    const float twoPi = juce::MathConstants<float>::twoPi;
    // An offset of 0.46 lowers the angle by 0.04 x 2 pi x 0.12 = 0.03 rad, and 1.2 raises it by
    // 0.53 rad, before the clamp.
    const float e = std::clamp (elevationAngle + (value (lightElevationOffset) - 0.5f) * twoPi * 0.12f, -1.4137167f, 2.8274333f);
    const float h = 0.5f * std::cos (e);
    for (int i = 0; i < 2; ++i)
    {
        // Degrees to radians, with opposite signs for the two lights. At 40 degrees and e = 0 they
        // stand 0.32 m to either side of the looked-at point and 0.38 m above the disc.
        const float a = (i == 0 ? 1.0f : -1.0f) * value (lightAngle) * 0.01745f;
        f.lightPositions[(size_t) i] = { radius - std::sin (a) * h, -0.5f * std::sin (e), std::cos (a) * h };
    }
    // The last two lights do not follow the camera; only the first of them depends on the mode.
    f.lightPositions[2] = microscopeMode ? Vector (-0.9f, -1.2f, 0.3f) : Vector (-1.5f, 1.5f, 1.5f);
    f.lightPositions[3] = { 1.5f, -1.5f, 1.5f };
    return f;
}
