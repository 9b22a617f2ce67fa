/*
 * Reads AUTORUN.INF bytes into the keys of its [autorun] section, then sorts those keys and pulls
 * out the file each value names. ReadAutorun walks the bytes line by line and tracks whether the
 * current section is [autorun]. It keeps the first spelling of each key, compared after folding
 * case. The Is*Key tests, CommandProgram, IconFile and IsKestrin then work on one AutorunKey at a
 * time, so callers read the file once and query each key afterwards.
 */
#include "autorun_reader.h"

#include <string_view>
#include <unordered_set>

#include "name_tree.h"

namespace {

std::string Trim(const std::string &text)
{
    const size_t first = text.find_first_not_of(" \t");
    // A text of blanks only returns early, so find_last_not_of below always finds a character.
    if (first == std::string::npos)
        return "";
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// Hands each line to take, a line at a time: CR LF, LF or CR ends one.
// Nothing is held but the line at hand.
template <typename Take>
void ForEachLine(const std::string &bytes, Take take)
{
    size_t start = 0;
    for (size_t i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (c != '\r' && c != '\n')
            continue;
        take(std::string_view(bytes).substr(start, i - start));
        // A CR directly followed by LF ends one line, not two: "a\r\nb" gives "a" and "b", while
        // "a\r\rb" gives "a", an empty line and "b".
        if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    // A last line with no terminator is still handed on, and a file that ends in a terminator
    // gives no empty last line.
    if (start < bytes.size())
        take(std::string_view(bytes).substr(start));
}

}  // namespace

std::vector<AutorunKey> ReadAutorun(const std::string &bytes)
{
    std::vector<AutorunKey> keys;
    std::unordered_set<std::string> seen;  // folded: each key once, in time linear in the file
    bool inAutorun = false;
    int number = 0;
    ForEachLine(bytes, [&](std::string_view raw) {
        // Counted before blank and ";" lines are skipped, so a key's number is its line in the
        // file as written.
        ++number;
        const std::string line = Trim(std::string(raw));
        if (line.empty() || line[0] == ';')
            return;
        if (line[0] == '[') {
            const size_t close = line.find(']');
            // A header with no "]" ends [autorun] as well, and any other section turns it off
            // until the next [autorun].
            inAutorun = close != std::string::npos && FoldAscii(Trim(line.substr(1, close - 1))) == "AUTORUN";
            return;
        }
        const size_t equals = line.find('=');
        if (!inAutorun || equals == std::string::npos)
            return;
        AutorunKey key{Trim(line.substr(0, equals)), Trim(line.substr(equals + 1)), number};
        // A later duplicate in any case is dropped: "Open=a" then "OPEN=b" keeps only a.
        if (seen.insert(FoldAscii(key.key)).second)
            keys.push_back(key);
    });
    return keys;
}

bool IsCommandKey(const std::string &key)
{
    const std::string folded = FoldAscii(key);
    if (folded == "OPEN")
        return true;
    const std::string shell = "SHELL\\", command = "\\COMMAND";
    // "SHELL\INSTALL\COMMAND" passes: it has the prefix and the suffix, and the first backslash
    // after the prefix is the one that starts \COMMAND, so the verb holds no backslash.
    // "SHELL\\COMMAND" fails the length test.
    return folded.size() > shell.size() + command.size() && folded.compare(0, shell.size(), shell) == 0 &&
           folded.compare(folded.size() - command.size(), command.size(), command) == 0 &&
           folded.find('\\', shell.size()) == folded.size() - command.size();
}

bool IsIconKey(const std::string &key)
{
    return FoldAscii(key) == "ICON";
}

bool IsShellExecuteKey(const std::string &key)
{
    return FoldAscii(key) == "SHELLEXECUTE";
}

bool IsLabelKey(const std::string &key)
{
    return FoldAscii(key) == "LABEL";
}

std::string CommandProgram(const std::string &commandLine)
{
    if (!commandLine.empty() && commandLine[0] == '"') {
        const size_t close = commandLine.find('"', 1);
        return commandLine.substr(1, close == std::string::npos ? std::string::npos : close - 1);
    }
    return commandLine.substr(0, commandLine.find_first_of(" \t"));
}

std::string IconFile(const std::string &value)
{
    std::string file = value;
    const size_t comma = file.rfind(',');
    if (comma != std::string::npos && comma + 1 < file.size() &&
        file.find_first_not_of("-0123456789 ", comma + 1) == std::string::npos)
        file.erase(comma);
    file = Trim(file);
    // The quotes come off after the index is cut, so "\"My App.exe\",0" yields My App.exe.
    if (file.size() >= 2 && file.front() == '"' && file.back() == '"')
        file = file.substr(1, file.size() - 2);
    return file;
}

bool IsKestrin(const std::string &program)
{
    const size_t slash = program.find_last_of("\\/");
    const std::string name = FoldAscii(program.substr(slash == std::string::npos ? 0 : slash + 1));
    return name == "KESTRIN.EXE" || name == "KESTRIN";
}
