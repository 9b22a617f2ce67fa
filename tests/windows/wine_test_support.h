#pragma once

// Helpers for tests that start the real programs under Wine.

#include <optional>
#include <string>
#include <vector>

// The folder that holds the programs under test: KESTRIN_BIN, set by the
// harness. Where the harness has not set it (nor any setting below), the
// calling test stops at once, failed, before it touches any file.
std::string ProgramFolder();

// The second test drive (KESTRIN_SECOND_DRIVE, "U:"), which holds only what
// the tests put there.
std::string SecondDrive();

// The folder that holds this test program (and the recorder beside it).
std::string TestFolder();

struct ProgramRun {
    bool started = false;
    bool ended = false;  // within the time allowed; otherwise it was killed
    unsigned long exitCode = 0;
};

// Starts program with exactly commandLine (no quoting added or removed) in
// startFolder, and waits for it to end.
ProgramRun RunProgram(const std::string &program, const std::string &commandLine,
                      const std::string &startFolder);

// Runs a console program as RunProgram does, with its standard output sent
// to outputPath.
ProgramRun RunProgramWithOutput(const std::string &program, const std::string &commandLine,
                                const std::string &startFolder, const std::string &outputPath);

// Runs a program as RunProgram does, with Wine's relay trace on for the
// functions named (for example "shell32.ShellExecuteA"), and returns the
// arguments of each of their calls as the trace shows them, pointers left
// out: 00000000,00000000,"text",00000000,".\\",00000005 (texts escaped
// with backslashes). Fails the calling test where the harness has not sent
// Wine's trace to a file the tests can read (KESTRIN_WINE_STDERR).
struct RelayCall {
    std::string function;   // "ShellExecuteA"
    std::string arguments;  // without pointer values
    std::string result;     // the retval the trace shows
};
std::vector<RelayCall> RunProgramWithRelay(const std::string &program, const std::string &commandLine,
                                           const std::string &startFolder,
                                           const std::string &functions);

// The arguments of a traced call, one by one (commas inside texts kept).
std::vector<std::string> SplitArguments(const std::string &arguments);

// An int argument as the trace shows it, cut to its 32 bits as eight hex
// digits: a 64-bit caller may leave anything in the upper half of the
// register or stack slot, and the trace shows all of it.
std::string IntArgument(const std::string &argument);

// A text as Wine's trace shows it: quoted, with \\, \", \t, \n and \r escaped.
std::string TraceText(const std::string &text);

// A program started and not yet waited for.
struct StartedProgram {
    void *process = nullptr;  // its handle; null when it could not start
    unsigned long id = 0;
};

StartedProgram StartProgram(const std::string &program, const std::string &commandLine,
                            const std::string &startFolder);

// Waits up to timeoutMs (times the harness's KESTRIN_TIME_SCALE, if set) for
// the program to end, ending it when it does not, and closes its handle.
ProgramRun WaitForProgram(StartedProgram &started, unsigned timeoutMs = 30000);

// What the recorder wrote: how the shell started it.
struct Record {
    std::string commandLine;
    std::string currentFolder;
    int showCommand = -1;
};

// timeoutMs times KESTRIN_TIME_SCALE, where the harness sets it: how many
// times longer the programs under test may take (32-bit ones run under an
// emulator on some machines, a minute or so a start).
unsigned ScaledTimeout(unsigned timeoutMs);

// Points the recorder at recordFolder (through the environment that the
// programs under test pass on), and empties it.
void ExpectRecordsIn(const std::string &recordFolder);

// Every record in the folder, once no shell handler of the tests runs any
// more. Call it after the program under test has ended: the shell starts a
// handler within the call that asks for it, so by then every handler the
// program asked for has started, and once they have ended every record is
// written; a second start is counted, not missed. Fails the calling test
// when a handler still runs after timeoutMs (scaled).
std::vector<Record> RecordsOnceHandlersEnd(const std::string &recordFolder, unsigned timeoutMs = 30000);

// Sets the default value of HKEY_CLASSES_ROOT\keyPath (creating it), or the
// named value when valueName is given.
void SetClassesValue(const std::string &keyPath, const std::string &value,
                     const char *valueName = nullptr);

// Creates folder and its missing parents.
void MakeFolders(const std::string &folder);

// Writes bytes to path, replacing the file.
void WriteBytes(const std::string &path, const std::string &bytes);

// The whole content of a file, or nothing when it cannot be read.
std::optional<std::string> ReadBytes(const std::string &path);

bool IsFile(const std::string &path);
bool IsFolder(const std::string &path);

// The current folder of this test program.
std::string CurrentFolder();

// A fresh, empty folder for one test: drive\name, where drive is the test
// drive (that of the current folder) unless given. Whatever was there is
// removed first; links in it are removed, never followed.
std::string MakeTestRoot(const std::string &name, const std::string &drive = "");

// Removes everything in folder, and folder itself.
void RemoveTree(const std::string &folder);

// Removes everything in folder, which stays (a drive's root, say). An empty
// name stops the calling test.
void EmptyFolder(const std::string &folder);

// Every file and folder below folder, as paths relative to it, sorted;
// folders end with a backslash. Links are listed, not followed.
std::vector<std::string> ListTree(const std::string &folder);
