// Process entry: the root console interface on standard input and output.
#include <iostream>

#include "app/startup.h"
#include "util/userflag.h"

int main(int argc, char** argv)
{
    // A graphical board may send the interrupt signal at any moment, even
    // before the first interface has its handler in place.
    IgnoreInterrupt();
    // std::cin gets a buffer of its own, so that pending input can be counted.
    std::ios::sync_with_stdio(false);
    return QuarnMain(argc, argv);
}
