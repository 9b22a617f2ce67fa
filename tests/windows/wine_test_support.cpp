#include "wine_test_support.h"

#include <windows.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <fstream>
#include <sstream>

#include "process_count.h"
#include <stdexcept>

#include <gtest/gtest.h>

// A variable the harness sets. A missing one stops the calling test at once,
// through an exception that GoogleTest reports as its failure: going on with
// an empty folder or drive name would touch the wrong files ("" + "\\*"
// lists the root of the current drive).
static std::string HarnessSetting(const char *name)
{
    char value[MAX_PATH];
    DWORD n = GetEnvironmentVariableA(name, value, sizeof value);
    // Zero means unset. A value that does not fit leaves n at the size it would need, which is at
    // least the buffer's size, so it counts as missing rather than being cut short.
    if (n == 0 || n >= sizeof value)
        throw std::runtime_error(std::string("the harness must set ") + name);
    return std::string(value, n);
}

std::string ProgramFolder()
{
    return HarnessSetting("KESTRIN_BIN");
}

std::string SecondDrive()
{
    return HarnessSetting("KESTRIN_SECOND_DRIVE");
}

std::string TestFolder()
{
    char path[MAX_PATH];
    DWORD n = GetModuleFileNameA(NULL, path, sizeof path);
    std::string s(path, n);
    // If there is no backslash, find_last_of gives npos and the whole path is returned.
    return s.substr(0, s.find_last_of('\\'));
}

// Starts program; with output, its standard output goes to that handle.
static StartedProgram StartWithOutput(const std::string &program, const std::string &commandLine,
                                      const std::string &startFolder, HANDLE output)
{
    StartedProgram started;
    // Only ERROR_INTERNAL_ERROR is retried, at most three starts in all. Any other error fails the
    // test at once, and WaitForProgram treats a returned run without a process handle as never
    // started.
    for (int attempt = 1; attempt <= 3; ++attempt) {
        STARTUPINFOA startup = {};
        startup.cb = sizeof startup;
        if (output) {
            // Standard input is left unset; standard error passes through to this process's own.
            startup.dwFlags = STARTF_USESTDHANDLES;
            startup.hStdOutput = output;
            startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
        }
        PROCESS_INFORMATION process;
        std::string line = commandLine;  // CreateProcessA may write to it
        // Handles are inherited only when an output is given, so the child can write to the
        // inheritable file that RunProgramWithOutput opened.
        if (CreateProcessA(program.c_str(), line.data(), NULL, NULL, output != NULL, 0, NULL,
                           startFolder.c_str(), &startup, &process)) {
            // The thread handle is not needed. The process handle is kept for WaitForProgram,
            // which closes it.
            CloseHandle(process.hThread);
            started.process = process.hProcess;
            started.id = process.dwProcessId;
            return started;
        }
        // Wine now and then fails a start this way; another try succeeds.
        DWORD error = GetLastError();
        if (error != ERROR_INTERNAL_ERROR) {
            ADD_FAILURE() << "cannot start " << program << ": error " << error;
            return started;
        }
        std::printf("note: start of %s failed with ERROR_INTERNAL_ERROR, retrying\n",
                    program.c_str());
    }
    ADD_FAILURE() << "cannot start " << program;
    return started;
}

StartedProgram StartProgram(const std::string &program, const std::string &commandLine,
                            const std::string &startFolder)
{
    return StartWithOutput(program, commandLine, startFolder, NULL);
}

unsigned ScaledTimeout(unsigned timeoutMs)
{
    char value[16];
    DWORD n = GetEnvironmentVariableA("KESTRIN_TIME_SCALE", value, sizeof value);
    // A scale that is unset, too long, non-numeric or zero counts as 1. For example, a 30000 ms
    // timeout with KESTRIN_TIME_SCALE=3 becomes 90000 ms.
    unsigned scale = n > 0 && n < sizeof value ? std::strtoul(value, nullptr, 10) : 1;
    return timeoutMs * (scale > 0 ? scale : 1);
}

ProgramRun WaitForProgram(StartedProgram &started, unsigned timeoutMs)
{
    timeoutMs = ScaledTimeout(timeoutMs);
    ProgramRun run;
    if (!started.process)
        return run;
    run.started = true;
    if (WaitForSingleObject(started.process, timeoutMs) == WAIT_OBJECT_0) {
        run.ended = true;
        GetExitCodeProcess(started.process, &run.exitCode);
    } else {
        // A program that outlives the timeout is killed with code 1, and ended stays false.
        TerminateProcess(started.process, 1);
    }
    CloseHandle(started.process);
    // Clearing the handle makes a second wait on the same StartedProgram return a run that never
    // started, instead of closing the handle twice.
    started.process = nullptr;
    return run;
}

// Whether every handler ended within timeoutMs (scaled).
static bool WaitForHandlersToEnd(unsigned timeoutMs)
{
    timeoutMs = ScaledTimeout(timeoutMs);
    // Polls every 50 ms. DWORD subtraction keeps the elapsed time right across GetTickCount's
    // wraparound, and a failed listing (-1) is never 0, so it waits until the timeout.
    for (DWORD start = GetTickCount();; Sleep(50)) {
        if (CountProcesses("test-recorder.exe") == 0)
            return true;
        if (GetTickCount() - start >= timeoutMs)
            return false;
    }
}

ProgramRun RunProgramWithOutput(const std::string &program, const std::string &commandLine,
                                const std::string &startFolder, const std::string &outputPath)
{
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, NULL, TRUE};
    // CREATE_ALWAYS truncates an earlier report. FILE_SHARE_READ lets a reader open it while the
    // child still writes.
    HANDLE output = CreateFileA(outputPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit,
                                CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
    if (output == INVALID_HANDLE_VALUE) {
        ADD_FAILURE() << "cannot create " << outputPath;
        return ProgramRun();
    }
    StartedProgram started = StartWithOutput(program, commandLine, startFolder, output);
    ProgramRun run = WaitForProgram(started);
    // The file is closed only after the child ended or was killed, so its whole output is on disk
    // before anyone reads it.
    CloseHandle(output);
    return run;
}

ProgramRun RunProgram(const std::string &program, const std::string &commandLine,
                      const std::string &startFolder)
{
    StartedProgram started = StartProgram(program, commandLine, startFolder);
    return WaitForProgram(started);
}

// Drops the pointer value before each text: "0037c3bd \"x\"" becomes "\"x\"".
static std::string WithoutPointers(const std::string &arguments)
{
    std::string out;
    size_t i = 0;
    while (i < arguments.size()) {
        size_t j = i;
        while (j < arguments.size() && std::isxdigit(static_cast<unsigned char>(arguments[j])))
            ++j;
        // A run of hex digits followed by a blank and a quote (or L and a quote) is a pointer to
        // the text, so it is skipped. For example, 0037c3bd L"x" becomes L"x".
        if (j > i && j + 1 < arguments.size() && arguments[j] == ' ' &&
            (arguments[j + 1] == '"' || (arguments[j + 1] == 'L' && arguments[j + 2] == '"'))) {
            i = j + 1;  // a pointer and the text it points to: keep the text
            continue;
        }
        if (arguments[i] == '"') {  // copy a text whole, escapes and all
            out += arguments[i++];
            while (i < arguments.size() && arguments[i] != '"') {
                // Inside a text, a backslash is copied with the character after it, so an escaped
                // quote does not end the text.
                if (arguments[i] == '\\' && i + 1 < arguments.size())
                    out += arguments[i++];
                out += arguments[i++];
            }
        }
        // Copies the closing quote or any other single character. A hex run not followed by a text
        // is thus copied unchanged, one character per pass.
        if (i < arguments.size())
            out += arguments[i++];
    }
    return out;
}

std::vector<RelayCall> RunProgramWithRelay(const std::string &program, const std::string &commandLine,
                                           const std::string &startFolder,
                                           const std::string &functions)
{
    std::vector<RelayCall> calls;
    const std::string log = HarnessSetting("KESTRIN_WINE_STDERR");
    HKEY key;
    // Wine reads RelayInclude under this key to limit +relay tracing to the functions listed in
    // it.
    RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Wine\\Debug", 0, NULL, 0, KEY_SET_VALUE, NULL, &key, NULL);
    RegSetValueExA(key, "RelayInclude", 0, REG_SZ, reinterpret_cast<const BYTE *>(functions.c_str()),
                   static_cast<DWORD>(functions.size() + 1));
    RegCloseKey(key);

    // Only the trace that grows beyond this length belongs to this run.
    const size_t before = ReadBytes(log).value_or("").size();
    // The child inherits WINEDEBUG from this process's environment. Later starts get -all again.
    SetEnvironmentVariableA("WINEDEBUG", "+relay");
    ProgramRun run = RunProgram(program, commandLine, startFolder);
    SetEnvironmentVariableA("WINEDEBUG", "-all");
    EXPECT_TRUE(run.ended);
    // Handlers the shell started also write relay lines, so parsing waits until they end.
    EXPECT_TRUE(WaitForHandlersToEnd(30000)) << "what the shell started is still writing its trace";

    std::istringstream trace(ReadBytes(log).value_or("").substr(before));
    // A Ret fills in the most recent Call of its function, so a call that nests another call of
    // the same function does not get its own result.
    std::map<std::string, size_t> open;  // the last call of each function, awaiting its Ret
    for (std::string line; std::getline(trace, line);) {
        size_t call = line.find(":Call ");
        size_t ret = line.find(":Ret  ");
        if (call != std::string::npos) {
            size_t dot = line.find('.', call), paren = line.find('(', call);
            size_t close = line.rfind(") ret=");
            if (dot == std::string::npos || paren == std::string::npos || close == std::string::npos)
                continue;
            RelayCall c;
            // The name lies between the first dot after the marker and the opening parenthesis,
            // for example ShellExecuteA from shell32.ShellExecuteA(.
            c.function = line.substr(dot + 1, paren - dot - 1);
            // Arguments run up to the last ") ret=", so parentheses inside texts do not cut them
            // short.
            c.arguments = WithoutPointers(line.substr(paren + 1, close - paren - 1));
            open[c.function] = calls.size();
            calls.push_back(c);
        } else if (ret != std::string::npos) {
            size_t dot = line.find('.', ret), paren = line.find('(', ret);
            size_t value = line.find("retval=");
            if (dot == std::string::npos || paren == std::string::npos || value == std::string::npos)
                continue;
            auto it = open.find(line.substr(dot + 1, paren - dot - 1));
            if (it != open.end())
                calls[it->second].result = line.substr(value + 7, line.find(' ', value) - value - 7);
        }
    }
    return calls;
}

std::string IntArgument(const std::string &argument)
{
    char digits[9];
    // Keeps the low 32 bits as eight lowercase, zero-padded hex digits. For example, "5" gives
    // 00000005, and "ffffffff80000000" gives 80000000.
    std::snprintf(digits, sizeof digits, "%08lx",
                  static_cast<unsigned long>(std::strtoull(argument.c_str(), nullptr, 16) & 0xFFFFFFFFu));
    return digits;
}

std::vector<std::string> SplitArguments(const std::string &arguments)
{
    // Starting with one empty part means an empty input gives one empty argument. Blanks are kept,
    // so "1, 2" gives "1" and " 2".
    std::vector<std::string> parts(1);
    bool inText = false;
    for (size_t i = 0; i < arguments.size(); ++i) {
        char c = arguments[i];
        // An escaped character is copied as a pair, so \" inside a text does not toggle inText.
        if (inText && c == '\\' && i + 1 < arguments.size()) {
            parts.back() += c;
            parts.back() += arguments[++i];
            continue;
        }
        if (c == '"')
            inText = !inText;
        // Only commas outside quotes split: "a,b",2 gives "a,b" and 2.
        if (c == ',' && !inText)
            parts.emplace_back();
        else
            parts.back() += c;
    }
    return parts;
}

std::string TraceText(const std::string &text)
{
    // For example, a"b becomes "a\"b". Every other byte passes unchanged.
    std::string traced = "\"";
    for (char c : text) {
        switch (c) {
        case '\\': traced += "\\\\"; break;
        case '"': traced += "\\\""; break;
        case '\t': traced += "\\t"; break;
        case '\n': traced += "\\n"; break;
        case '\r': traced += "\\r"; break;
        default: traced += c;
        }
    }
    return traced + "\"";
}

void ExpectRecordsIn(const std::string &recordFolder)
{
    // Programs started after this inherit the folder from this process's environment. Clearing the
    // folder keeps old records out of the next count.
    SetEnvironmentVariableA("KESTRIN_RECORD", recordFolder.c_str());
    RemoveTree(recordFolder);
    MakeFolders(recordFolder);
}

static std::vector<std::string> RecordFiles(const std::string &recordFolder)
{
    std::vector<std::string> files;
    WIN32_FIND_DATAA entry;
    // Only .txt records are listed, so a .part file still being written is never read. The order
    // is the search's own, not sorted.
    HANDLE search = FindFirstFileA((recordFolder + "\\*.txt").c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE)
        return files;
    do
        files.push_back(recordFolder + "\\" + entry.cFileName);
    while (FindNextFileA(search, &entry));
    FindClose(search);
    return files;
}

std::vector<Record> RecordsOnceHandlersEnd(const std::string &recordFolder, unsigned timeoutMs)
{
    EXPECT_TRUE(WaitForHandlersToEnd(timeoutMs)) << "a shell handler still runs: its record may be missing";
    std::vector<Record> records;
    for (const std::string &file : RecordFiles(recordFolder)) {
        std::ifstream in(file, std::ios::binary);
        Record record;
        std::string show;
        // Each record is three lines. A missing line reads as empty, and its show command becomes
        // 0.
        std::getline(in, record.commandLine);
        std::getline(in, record.currentFolder);
        std::getline(in, show);
        record.showCommand = std::atoi(show.c_str());
        records.push_back(record);
    }
    return records;
}

void SetClassesValue(const std::string &keyPath, const std::string &value, const char *valueName)
{
    HKEY key;
    // On failure, ASSERT_EQ returns from this function, so nothing is written. A null valueName
    // sets the key's default value.
    ASSERT_EQ(RegCreateKeyExA(HKEY_CLASSES_ROOT, keyPath.c_str(), 0, NULL, 0, KEY_SET_VALUE,
                              NULL, &key, NULL),
              ERROR_SUCCESS)
        << keyPath;
    EXPECT_EQ(RegSetValueExA(key, valueName, 0, REG_SZ,
                             reinterpret_cast<const BYTE *>(value.c_str()),
                             static_cast<DWORD>(value.size() + 1)),
              ERROR_SUCCESS)
        << keyPath;
    RegCloseKey(key);
}

void MakeFolders(const std::string &folder)
{
    // Index 3 skips a drive root such as C:\. Each prefix that ends at a backslash is created,
    // then the whole path: C:\a\b makes C:\a and then C:\a\b. Errors for folders that already
    // exist are ignored; only the final check counts.
    for (size_t i = 3; i <= folder.size(); ++i)
        if (i == folder.size() || folder[i] == '\\')
            CreateDirectoryA(folder.substr(0, i).c_str(), NULL);
    ASSERT_NE(GetFileAttributesA(folder.c_str()), INVALID_FILE_ATTRIBUTES) << folder;
}


void WriteBytes(const std::string &path, const std::string &bytes)
{
    // An existing file is truncated, so the file holds exactly these bytes.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(out.good()) << path;
}

std::optional<std::string> ReadBytes(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    // nullopt only when the file cannot be opened. An empty file gives an empty string.
    if (!in)
        return std::nullopt;
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

bool IsFile(const std::string &path)
{
    DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool IsFolder(const std::string &path)
{
    DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::string CurrentFolder()
{
    char folder[MAX_PATH];
    DWORD n = GetCurrentDirectoryA(sizeof folder, folder);
    return std::string(folder, n);
}

void RemoveTree(const std::string &path)
{
    // EmptyFolder and RemoveTree recurse into each other. A path that does not exist is left as it
    // is.
    EmptyFolder(path);
    RemoveDirectoryA(path.c_str());
}

void EmptyFolder(const std::string &path)
{
    // No name is no folder of the tests: its "\\*" would be the current drive's root.
    if (path.empty())
        throw std::invalid_argument("EmptyFolder: no folder named");
    WIN32_FIND_DATAA entry;
    HANDLE search = FindFirstFileA((path + "\\*").c_str(), &entry);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            std::string name = entry.cFileName;
            if (name == "." || name == "..")
                continue;
            std::string child = path + "\\" + name;
            // Links are removed, never followed out of the tree.
            if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
                !(entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
                RemoveTree(child);
            } else {
                // Clears read-only so the delete can succeed. A linked folder fails DeleteFileA
                // and is removed as a folder, so its target is untouched.
                SetFileAttributesA(child.c_str(), FILE_ATTRIBUTE_NORMAL);
                if (!DeleteFileA(child.c_str()))
                    RemoveDirectoryA(child.c_str());
            }
        } while (FindNextFileA(search, &entry));
        FindClose(search);
    }
}

std::string MakeTestRoot(const std::string &name, const std::string &drive)
{
    // With no drive, the root goes on the current folder's drive, taken as its first two
    // characters, for example C:\name. The root is emptied and made again, so every run starts
    // clean.
    std::string root = (drive.empty() ? CurrentFolder().substr(0, 2) : drive) + "\\" + name;
    RemoveTree(root);
    MakeFolders(root);
    return root;
}

static void ListInto(const std::string &folder, const std::string &prefix,
                     std::vector<std::string> &paths)
{
    WIN32_FIND_DATAA entry;
    HANDLE search = FindFirstFileA((folder + "\\*").c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE)
        return;
    do {
        std::string name = entry.cFileName;
        if (name == "." || name == "..")
            continue;
        if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            paths.push_back(prefix + name + "\\");
            if (!(entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
                ListInto(folder + "\\" + name, prefix + name + "\\", paths);
        } else {
            paths.push_back(prefix + name);
        }
    } while (FindNextFileA(search, &entry));
    FindClose(search);
}

std::vector<std::string> ListTree(const std::string &folder)
{
    std::vector<std::string> paths;
    ListInto(folder, "", paths);
    // Sorting makes the listing independent of the search's order.
    std::sort(paths.begin(), paths.end());
    return paths;
}
