#include <cstdio>
#include <exception>
#include <iostream>

#include "preview_cli.h"

int main(int argc, char **argv)
{
    // Reports run to hundreds of megabytes: larger writes than a disk
    // block's worth keep the time in the preview, not in the system calls.
    // (glibc takes the size only with a buffer: given none, it uses the
    // block size of the output, 4 KiB.)
    static char buffer[1 << 16];
    std::setvbuf(stdout, buffer, _IOFBF, sizeof buffer);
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
