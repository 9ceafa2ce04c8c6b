#pragma once

#include <cstdint>

// The microscope's vertex layouts: tightly packed floats, read by the attribute sets of the same names
// (Attributes.h). Geometry is in metres.

/** Position and normal; read by StandardAttributes. */
struct StandardVertex
{
    float x, y, z;
    float nx, ny, nz;
};

/** Position and the four disc values of a statistics slot (excursion, width, velocity, land); read by
    CoarseModelAttributes as aDiscEDV. */
struct CoarseModelVertex
{
    float x, y, z;
    float excursion, width, velocity, land;
};

/** Position, normal and texture coordinate; read by TextureAttributes. */
struct TextureVertex
{
    float x, y, z;
    float nx, ny, nz;
    float u, v;
};

static_assert (sizeof (StandardVertex) == 24, "StandardAttributes reads a 24-byte stride");
static_assert (sizeof (CoarseModelVertex) == 28, "CoarseModelAttributes reads a 28-byte stride");
static_assert (sizeof (TextureVertex) == 32, "TextureAttributes reads a 32-byte stride");
