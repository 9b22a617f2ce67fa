#include <cstdio>
#include <exception>
#include <iostream>

#include "preview_cli.h"

int main(int argc, char **argv)
{
    // Whatever goes wrong is a run that could not be made (2), never an abort.
    try {
        return RunPreview(argc, argv, std::cout, std::cerr);
    } catch (const std::exception &e) {
        std::cerr << "kestrin-preview: " << e.what() << "\n";
    } catch (...) {
        std::cerr << "kestrin-preview: an unknown error\n";
    }
    return 2;
}
