// A disc program for kestrin-disc try's tests that is still running when
// the test interrupts try: the kit's own programs can end before the test's
// Ctrl-C arrives, and then there is nothing left to interrupt. It waits
// five minutes, long past any test, so that a try that fails to end it
// still ends by itself (try's own watchdog ends it sooner).

#include <windows.h>

int main()
{
    Sleep(5 * 60 * 1000);
    return 0;
}
