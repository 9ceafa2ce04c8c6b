#include "framework/FrameworkInfo.h"
