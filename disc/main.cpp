/*
 * Sends the first argument "check" to RunCheck, "try" to RunTry and anything else, none included,
 * to RunMake, each given the whole argv; any exception becomes a message on stderr and status 2.
 */
#include <exception>
#include <cstring>
#include <iostream>

#include "check_cli.h"
#include "make_cli.h"
#include "try_cli.h"

int main(int argc, char **argv)
{
    // Whatever goes wrong is a refusal with its reason, never an abort.
    try {
        if (argc > 1 && std::strcmp(argv[1], "check") == 0)
            return RunCheck(argc, argv, std::cout, std::cerr);
        if (argc > 1 && std::strcmp(argv[1], "try") == 0)
            return RunTry(argc, argv, std::cout, std::cerr);
        return RunMake(argc, argv, std::cout, std::cerr);
    } catch (const std::exception &e) {
        std::cerr << "kestrin-disc: " << e.what() << "\n";
    } catch (...) {
        std::cerr << "kestrin-disc: an unexpected error\n";
    }
    return 2;
}
