#include <iostream>

#include "app/windowsui.h"

void CWindowsUI::Win232(std::istream&, std::ostream& out)
{
    out << "Error: the Auto232 link is not available in this build\n";
}
