// The smallest program built the way Kestrin is: it only ends itself. The
// size report measures the shipping programs against it.

#include <windows.h>

extern "C" void WINAPI StartBaseline()
{
    ExitProcess(0);
}
