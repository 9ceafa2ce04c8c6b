// Shows the parameter system at work: typed parameters, their texts and units.
#include "framework/FrameworkInfo.h"

#include <iostream>

int main()
{
    std::cout << FrameworkInfo::productName << " " << FrameworkInfo::productVersion << " by " << FrameworkInfo::makerName << "\n";
    return 0;
}
