/*
 * Builds the text of an AUTORUN.INF whose menu starts Kestrin on INSTALL.LST or Home.exe, under a
 * label the caller gives.
 */
#include "autorun.h"

std::string WriteAutorun(const std::string &label)
{
    const char *const lines[] = {
        "[autorun]",
        "open=Tandel.exe",
        "icon=Tandel.exe,0",
        nullptr,  // the label
        "shell\\install=&Install",
        "shell\\install\\command=Kestrin.exe &INSTALL.LST",
        "shell\\home=Open the &home page",
        "shell\\home\\command=Home.exe",
    };
    std::string text;
    for (const char *line : lines)
        text += (line ? std::string(line) : "label=" + label) + "\r\n";
    return text;
}
