// Process entry: the root console interface on standard input and output.
#include <iostream>

#include "app/startup.h"

int main(int argc, char** argv)
{
    // std::cin gets a buffer of its own, so that pending input can be counted.
    std::ios::sync_with_stdio(false);
    return QuarnMain(argc, argv);
}
