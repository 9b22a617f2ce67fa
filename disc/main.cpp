#include <exception>
#include <iostream>

#include "disc_cli.h"

int main(int argc, char **argv)
{
    // Whatever goes wrong is a refusal with its reason, never an abort.
    try {
        return RunDisc(argc, argv, std::cout, std::cerr);
    } catch (const std::exception &e) {
        std::cerr << "kestrin-disc: " << e.what() << "\n";
    } catch (...) {
        std::cerr << "kestrin-disc: an unexpected error\n";
    }
    return 2;
}
