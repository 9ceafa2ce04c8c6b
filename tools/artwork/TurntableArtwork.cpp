// The turntable's textures (see TurntableTextures.h): "discConicalGradient.png" the dark disc face,
// "discWritten.png" the grooved cut surface, "discConicalGradientBright.png" the uncut lacquer and
// "lathe.png" the brushed platter.
#include "tools/artwork/Artwork.h"
#include "tools/artwork/TurntableTextures.h"

namespace
{
    const artwork::Registration turntable ("turntable", [] (artwork::Collection& out)
    {
        using namespace turntabletextures;
        out.addImage ("discConicalGradient.png", drawDiscFace (discFaceSeed));
        out.addImage ("discWritten.png", drawWrittenDisc (writtenDiscSeed));
        out.addImage ("discConicalGradientBright.png", drawLacquer (lacquerSeed));
        out.addImage ("lathe.png", drawPlatterMetal (platterMetalSeed));
    });
}
