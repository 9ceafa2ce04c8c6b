#include "dsp/LevelConversion.h"
