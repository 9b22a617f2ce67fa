#include <iostream>

#include "preview_cli.h"

int main(int argc, char **argv)
{
    return RunPreview(argc, argv, std::cout, std::cerr);
}
