#pragma once

// The pure logic of `kestrin-disc try`: which Wine a disc program needs,
// what the real install left compared with what check simulated, and the
// report. The runs themselves are made elsewhere (try_cli.cpp).

#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

#include "disc_check.h"

// The word size of a Windows program, from its PE header's machine field;
// 0 when the bytes (the file's first few kilobytes will do) are no PE
// program of x86 or x86-64.
int ProgramBits(const std::string &bytes);

// One program the disc's menu starts: install (a "Kestrin.exe &LIST"
// command) or open (open=). program is a path from the disc's root;
// commandLine the whole value, which Windows starts as it is.
struct MenuRun {
    std::string kind, program, tail, commandLine;
    int bits = 0;
    int exitCode = -1;  // -1 until it ran
};

// The menu's runs, from check's reading of the menu: each command that
// installs a copy list with Kestrin, then open=. Texts in UTF-8, taken from
// the code page's bytes.
std::vector<MenuRun> MenuRunsOf(const std::vector<MenuItem> &menu, int codePage);

// The drive letters a check's install tree names besides C: and the disc,
// from its top folders.
std::vector<std::string> OtherDrives(const std::vector<std::string> &topFolders);

enum class DifferenceKind { Missing, Unexpected, DifferentBytes };

struct Difference {
    DifferenceKind kind;
    std::string path;  // as in the trees: "C/ORVALON/READ ME.TXT"
};

// Compares two trees of files, paths below a folder a drive ("C/..."),
// without regard to ASCII case; sameBytes(expected, landed) compares two
// files of the same path. Sorted by path.
using SameBytes = std::function<bool(const std::string &expected, const std::string &landed)>;
std::vector<Difference> CompareTrees(const std::vector<std::string> &expected, const std::vector<std::string> &landed,
                                     const SameBytes &sameBytes);

// "C/ORVALON/A.TXT" as Windows writes it: "C:\ORVALON\A.TXT".
std::string WindowsPath(const std::string &treePath);

// What the recorder wrote for one start: its command line, current folder
// and show command, a line each.
struct OpenedRecord {
    std::string commandLine, folder, show;
};
OpenedRecord ReadOpenedRecord(const std::string &text);

struct TryReport {
    std::string image;
    std::vector<MenuRun> runs;
    std::vector<std::string> landed;  // tree paths, sorted
    std::vector<OpenedRecord> opened;
    std::vector<Difference> differences;
    bool contained = true;  // in the sandbox; false with --no-sandbox
    int Status() const { return differences.empty() ? 0 : 1; }
};

// Where the disc's programs ran, in a few words.
std::string WhereItRan(bool contained);

void WriteTryText(std::ostream &out, const TryReport &report);
void WriteTryJson(std::ostream &out, const TryReport &report);
