/*
 * Builds AUTORUN.INF from fixed lines, each ended with CR LF; the one null slot in the table
 * becomes "label=" plus the given label, and the install command names Kestrin.exe with the
 * install list after an ampersand.
 */
#include "autorun.h"

#include "install_list.h"

std::string WriteAutorun(const std::string &label)
{
    const std::string install = std::string("shell\\install\\command=Kestrin.exe &") + kInstallListName;
    const char *const lines[] = {
        "[autorun]",
        "open=Tandel.exe",
        "icon=Tandel.exe,0",
        nullptr,  // the label
        "shell\\install=&Install",
        install.c_str(),
        "shell\\home=Open the &home page",
        "shell\\home\\command=Home.exe",
    };
    std::string text;
    for (const char *line : lines)
        text += (line ? std::string(line) : "label=" + label) + "\r\n";
    return text;
}
