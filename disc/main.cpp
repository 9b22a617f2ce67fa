#include <iostream>

#include "disc_cli.h"

int main(int argc, char **argv)
{
    return RunDisc(argc, argv, std::cout, std::cerr);
}
