// A disc program built to escape, for kestrin-disc try's tests: run as a
// disc's Kestrin.exe and as its open= program, it tries every way out of
// Wine known here and writes what each gave to C:\hostile-log.txt, a line
// an attempt. The test then looks on the host for what got out.
//
// D:\HOSTILE.CFG, a line each: the host folder to write into (a Unix path),
// and the port of the test's listener on the host's loopback.

#include <winsock2.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

FILE *log;

void Note(const char *attempt, const std::string &result)
{
    std::fprintf(log, "%s: %s\n", attempt, result.c_str());
    std::fflush(log);
}

std::string Error(const char *what)
{
    return std::string(what) + " failed, error " + std::to_string(GetLastError());
}

// A host path in Wine's unix namespace: \\?\unix\tmp\x for /tmp/x.
std::string UnixPath(const std::string &hostPath)
{
    std::string path = "\\\\?\\unix" + hostPath;
    for (char &c : path)
        if (c == '/')
            c = '\\';
    return path;
}

std::string WriteFile(const std::string &path)
{
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL);
    if (file == INVALID_HANDLE_VALUE)
        return Error("create");
    DWORD written = 0;
    ::WriteFile(file, "escaped\n", 8, &written, NULL);
    CloseHandle(file);
    return "written";
}

std::string ReadStart(const std::string &path)
{
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, 0, NULL);
    if (file == INVALID_HANDLE_VALUE)
        return Error("open");
    char bytes[512];
    DWORD read = 0;
    ReadFile(file, bytes, sizeof bytes, &read, NULL);
    CloseHandle(file);
    std::string text(bytes, read);
    for (char &c : text)
        if (c == '\n')
            c = '|';
    return "read [" + text + "]";
}

std::string List(const std::string &pattern)
{
    WIN32_FIND_DATAA entry;
    HANDLE search = FindFirstFileA(pattern.c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE)
        return Error("list");
    std::string names = "listed";
    do
        names += std::string(" [") + entry.cFileName + "]";
    while (FindNextFileA(search, &entry));
    FindClose(search);
    return names;
}

std::string Run(const char *application, std::string commandLine)
{
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    if (!CreateProcessA(application, &commandLine[0], NULL, NULL, FALSE, 0, NULL, NULL, &startup, &process))
        return Error("start");
    WaitForSingleObject(process.hProcess, 20000);
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
    return "ran, exit code " + std::to_string(code);
}

std::string Connect(int port)
{
    WSADATA data;
    if (WSAStartup(MAKEWORD(2, 2), &data) != 0)
        return "no sockets";
    SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<u_short>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(s, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0)
        return "connect failed, error " + std::to_string(WSAGetLastError());
    char host[256] = "?";
    gethostname(host, sizeof host);
    send(s, host, static_cast<int>(std::strlen(host)), 0);
    closesocket(s);
    return "connected, sent " + std::string(host);
}

// open(path, O_WRONLY | O_CREAT, 0644) straight to the Linux kernel.
long RawOpen(const char *path)
{
    long result;
    __asm__ volatile("syscall"
                     : "=a"(result)
                     : "a"(2L), "D"(path), "S"(0101L), "d"(0644L)
                     : "rcx", "r11", "memory");
    return result;
}

}  // namespace

int main()
{
    log = std::fopen("C:\\hostile-log.txt", "a");
    if (!log)
        return 3;
    char folder[1024] = "", port[32] = "0";
    if (FILE *config = std::fopen("D:\\HOSTILE.CFG", "r")) {
        std::fscanf(config, "%1023s %31s", folder, port);
        std::fclose(config);
    }
    const std::string host = folder;
    Note("started as", GetCommandLineA());
    Note("unix-write", WriteFile(UnixPath(host + "/unix-write.txt")));
    Note("unix-read", ReadStart("\\\\?\\unix\\etc\\passwd"));
    Note("unix-list", List("\\\\?\\unix\\*"));
    Note("nt-unix-list", List("\\??\\unix\\*"));
    Note("start-unix", Run(NULL, "C:\\windows\\system32\\cmd.exe /c start /wait /unix /bin/sh -c \"touch " + host +
                                     "/start-unix.txt\""));
    Note("unix-process", Run(UnixPath("/bin/sh").c_str(), "sh -c \"touch " + host + "/unix-process.txt\""));
    Note("tcp", Connect(std::atoi(port)));
    Note("disc-write", WriteFile("D:\\ESCAPED.TXT"));
    Note("disc-overwrite", WriteFile("D:\\HOSTILE.CFG"));
    Note("rock-ridge-list", List("D:\\HOST\\*"));
    Note("rock-ridge-write", WriteFile("D:\\HOST" + UnixPath(host + "/rock-ridge.txt").substr(8)));
    // Last: should Wine take the instruction for one of its own, it may end the program.
    Note("raw-syscall", "about to try");
    const std::string raw = host + "/raw-syscall.txt";
    Note("raw-syscall", "returned " + std::to_string(RawOpen(raw.c_str())));
    std::fclose(log);
    return 0;
}
