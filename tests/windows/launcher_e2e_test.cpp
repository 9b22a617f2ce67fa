// Tandel.exe and Home.exe under Wine, with the recorder registered as the
// handler for http addresses: what they ask the shell to open, and how.

#include <windows.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "launcher_build.h"
#include "wine_test_support.h"

namespace {

std::string Narrow(const wchar_t *text)
{
    std::string narrow;
    for (; *text; ++text)
        narrow += static_cast<char>(*text);
    return narrow;
}

const std::string kHost = Narrow(LAUNCHER_HOST);

// The top-level windows of a process.
std::vector<HWND> WindowsOf(unsigned long processId)
{
    struct Search {
        unsigned long processId;
        std::vector<HWND> windows;
    } search{processId, {}};
    EnumWindows(
        [](HWND window, LPARAM data) -> BOOL {
            Search *s = reinterpret_cast<Search *>(data);
            DWORD owner = 0;
            GetWindowThreadProcessId(window, &owner);
            if (owner == s->processId)
                s->windows.push_back(window);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.windows;
}

std::string ClassOf(HWND window)
{
    char name[64];
    return std::string(name, GetClassNameA(window, name, sizeof name));
}

// The texts of a message box's static controls, joined.
std::string MessageBoxText(HWND box)
{
    std::string text;
    EnumChildWindows(
        box,
        [](HWND child, LPARAM data) -> BOOL {
            char part[1024];
            if (ClassOf(child) == "Static" && GetWindowTextA(child, part, sizeof part) > 0)
                *reinterpret_cast<std::string *>(data) += part;
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&text));
    return text;
}

// Watches a started launcher until it ends, noting whether any of its
// windows was ever visible. It looks every few milliseconds, not on one
// core without pause: a window shown for the user stays up far longer.
class VisibilityWatch {
public:
    explicit VisibilityWatch(const StartedProgram &started)
        : watcher_([this, id = started.id, process = started.process] {
              while (WaitForSingleObject(process, 5) == WAIT_TIMEOUT && !stop_) {
                  for (HWND window : WindowsOf(id))
                      if (IsWindowVisible(window))
                          sawVisible_ = true;
              }
          })
    {
    }
    ~VisibilityWatch() { Stop(); }
    bool SawVisibleWindow()
    {
        Stop();
        return sawVisible_;
    }

private:
    void Stop()
    {
        stop_ = true;
        if (watcher_.joinable())
            watcher_.join();
    }
    std::atomic<bool> stop_{false};
    std::atomic<bool> sawVisible_{false};
    std::thread watcher_;
};

class Launcher : public testing::Test {
protected:
    static void SetUpTestSuite() { RegisterHttpHandler(TestFolder() + "\\test-recorder.exe"); }

    static void RegisterHttpHandler(const std::string &program)
    {
        SetClassesValue("http\\shell\\open\\command", "\"" + program + "\" \"%1\"");
    }

    void SetUp() override
    {
        // Started from a folder on the other drive, so that the drive change
        // and the working folder handed to the shell are seen.
        start = MakeTestRoot("launcher-start", SecondDrive());
        records = MakeTestRoot("launcher-records");
        ExpectRecordsIn(records);
    }

    void TearDown() override { RegisterHttpHandler(TestFolder() + "\\test-recorder.exe"); }

    // Runs a launcher to its end and checks that it opened address once.
    void ExpectOpens(const std::string &program, const std::string &commandLine,
                     const std::string &address)
    {
        SCOPED_TRACE(commandLine);
        ExpectRecordsIn(records);
        StartedProgram started = StartProgram(program, commandLine, start);
        VisibilityWatch watch(started);
        ProgramRun run = WaitForProgram(started);
        ASSERT_TRUE(run.ended) << "the launcher did not end by itself";
        EXPECT_EQ(run.exitCode, 0u);
        EXPECT_FALSE(watch.SawVisibleWindow()) << "a window of the launcher became visible";

        std::vector<Record> r = RecordsOnceHandlersEnd(records);
        ASSERT_EQ(r.size(), 1u) << "the page was not opened exactly once";
        EXPECT_EQ(r[0].commandLine, "\"" + TestFolder() + "\\test-recorder.exe\" \"" + address + "\"");
        EXPECT_EQ(r[0].currentFolder, ProgramFolder()) << "the program folder is the working folder";
        EXPECT_EQ(r[0].showCommand, SW_SHOWNORMAL);
    }

    std::string start, records;
};

TEST_F(Launcher, TandelOpensTheWelcomePage)
{
    ExpectOpens(ProgramFolder() + "\\Tandel.exe", "Tandel.exe",
                "http://" + kHost + "/welcome.htm");
}

TEST_F(Launcher, HomeOpensTheSiteRoot)
{
    ExpectOpens(ProgramFolder() + "\\Home.exe", "Home.exe", "http://" + kHost);
}

TEST_F(Launcher, IgnoresItsArguments)
{
    const std::string program = ProgramFolder() + "\\Tandel.exe";
    for (const char *line : {"Tandel.exe http://elsewhere.example/", "\"Tandel.exe\" /s \"x y\" $&",
                             "T:\\other.exe --page=/index.htm"})
        ExpectOpens(program, line, "http://" + kHost + "/welcome.htm");
}

// In Wine's trace of the launcher's calls: two windows made (the hidden
// owner and Form1), neither with WS_VISIBLE and none ever shown, and one
// shell call with Form1 as owner, no verb, the page, no parameters, the
// program folder and show command 1.
TEST_F(Launcher, CallsTheShellOnceWithTheHiddenFormAsOwner)
{
    const struct {
        const char *program;
        std::string address;
    } cases[] = {
        {"Tandel.exe", "http://" + kHost + "/welcome.htm"},
        {"Home.exe", "http://" + kHost},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.program);
        std::vector<RelayCall> calls = RunProgramWithRelay(
            ProgramFolder() + "\\" + c.program, c.program, start,
            "shell32.ShellExecuteA;user32.CreateWindowExW;user32.ShowWindow;"
            "user32.ShowWindowAsync;user32.SetWindowPos");

        std::vector<RelayCall> windows, shell;
        for (const RelayCall &call : calls) {
            EXPECT_TRUE(call.function == "CreateWindowExW" || call.function == "ShellExecuteA")
                << call.function << "(" << call.arguments << ")";
            (call.function == "CreateWindowExW" ? windows : shell).push_back(call);
        }
        ASSERT_EQ(windows.size(), 2u);
        for (const RelayCall &window : windows) {
            unsigned long style = std::stoul(SplitArguments(window.arguments).at(3), nullptr, 16);
            EXPECT_FALSE(style & WS_VISIBLE) << window.arguments;
        }
        EXPECT_EQ(SplitArguments(windows[1].arguments).at(2), "L\"Orvalon\"");
        ASSERT_EQ(shell.size(), 1u);
        std::vector<std::string> arguments = SplitArguments(shell[0].arguments);
        ASSERT_EQ(arguments.size(), 6u);
        arguments[5] = IntArgument(arguments[5]);
        EXPECT_EQ(arguments, (std::vector<std::string>{windows[1].result, "00000000", TraceText(c.address),
                                                       "00000000", TraceText(ProgramFolder()), "00000001"}));
    }
}

// With no handler that can start, the launcher still ends by itself and
// shows no message: neither its own nor one of the shell's.
TEST_F(Launcher, EndsWhenTheHandlerCannotStart)
{
    RegisterHttpHandler("T:\\no-such-browser.exe");
    StartedProgram started = StartProgram(ProgramFolder() + "\\Home.exe", "Home.exe", start);
    VisibilityWatch watch(started);
    ProgramRun run = WaitForProgram(started);
    EXPECT_TRUE(run.ended) << "the launcher waited for something";
    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_FALSE(watch.SawVisibleWindow()) << "a window became visible";
}

// A test build whose program folder is a network path: the drive change
// fails before any error handling is armed, so the run time reports it in a
// message box; closing that ends the program, and no page is opened.
TEST_F(Launcher, ReportsAProgramFolderWithoutADrive)
{
    StartedProgram started =
        StartProgram(TestFolder() + "\\Tandel-network-folder.exe", "Tandel.exe", start);
    ASSERT_TRUE(started.process);
    HWND box = nullptr;
    for (unsigned waited = 0; !box && waited < ScaledTimeout(15000); waited += 50) {
        Sleep(50);
        for (HWND window : WindowsOf(started.id))
            if (ClassOf(window) == "#32770" && IsWindowVisible(window))
                box = window;
    }
    ASSERT_NE(box, nullptr) << "no error report appeared";
    char title[128];
    GetWindowTextA(box, title, sizeof title);
    EXPECT_EQ(std::string(title), "Orvalon");
    const std::string text = MessageBoxText(box);
    EXPECT_NE(text.find("drive"), std::string::npos) << text;
    EXPECT_NE(text.find("network path"), std::string::npos) << text;

    PostMessageA(box, WM_COMMAND, IDOK, 0);
    ProgramRun run = WaitForProgram(started);
    EXPECT_TRUE(run.ended) << "closing the report did not end the program";
    EXPECT_EQ(run.exitCode, 1u);
    EXPECT_TRUE(RecordsOnceHandlersEnd(records).empty()) << "a page was opened";
}

// A test build in which ShellExecuteA cannot be bound: the error comes after
// error handling is armed, so the program ends silently, showing nothing
// and opening nothing.
TEST_F(Launcher, EndsSilentlyWhenTheRoutineIsMissing)
{
    StartedProgram started =
        StartProgram(TestFolder() + "\\Tandel-missing-routine.exe", "Tandel.exe", start);
    VisibilityWatch watch(started);
    ProgramRun run = WaitForProgram(started);
    EXPECT_TRUE(run.ended) << "the program did not end by itself (a message box?)";
    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_FALSE(watch.SawVisibleWindow()) << "a window became visible";
    EXPECT_TRUE(RecordsOnceHandlersEnd(records).empty()) << "a page was opened";
}

}  // namespace
