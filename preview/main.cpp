#include <cstdio>
#include <exception>
#include <iostream>

#include "preview_cli.h"

int main(int argc, char **argv)
{
    // Reports run to hundreds of megabytes: larger writes than a disk
    // block's worth keep the time in the preview, not in the system calls.
    std::setvbuf(stdout, nullptr, _IOFBF, 1 << 16);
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
