// Kestrin's jobs called in this process, for what no program start can
// show: Windows and Wine start no program in a folder whose path is 260
// characters or more, but a running process can make one current.

#include <windows.h>

#include <string>

#include <gtest/gtest.h>

#include "jobs.h"
#include "wine_test_support.h"

namespace {

std::wstring Wide(const std::string &text)
{
    return std::wstring(text.begin(), text.end());
}

bool WriteWide(const std::wstring &path, const std::string &bytes)
{
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, NULL);
    CloseHandle(file);
    return written == bytes.size();
}

std::wstring CurrentFolderW()
{
    wchar_t folder[1024];
    DWORD n = GetCurrentDirectoryW(1024, folder);
    return std::wstring(folder, n < 1024 ? n : 0);
}

// The start folder's ANSI form does not fit the folder step's buffer, so it
// could not be restored. The step then leaves the current folder alone:
// relative paths, the list's deletion among them, still resolve in the start
// folder, never in a folder the step made, where a file of the list's name
// stands here to be deleted by mistake.
TEST(CopyListInProcess, StartFolderTooLongToSaveIsNeverLeft)
{
    const std::string root = MakeTestRoot("long-start");
    MakeFolders(root + "\\X");
    WriteBytes(root + "\\X\\files.lst", "another list of the same name");

    std::wstring start = Wide(root);
    while (start.size() < 300) {
        start += L"\\dddddddddddddddddddddddddddddd";
        ASSERT_TRUE(CreateDirectoryW((L"\\\\?\\" + start).c_str(), NULL));
    }
    ASSERT_TRUE(CreateDirectoryW((L"\\\\?\\" + start + L"\\DISK1").c_str(), NULL));
    ASSERT_TRUE(WriteWide(L"\\\\?\\" + start + L"\\DISK1\\A.TXT", "first file"));
    ASSERT_TRUE(WriteWide(L"\\\\?\\" + start + L"\\DISK1\\B.TXT", "second file"));
    ASSERT_TRUE(WriteWide(L"\\\\?\\" + start + L"\\files.lst",
                          "DISK1\\A.TXT " + root + "\\X\\A.TXT\nDISK1\\B.TXT B.TXT\n"));

    const std::wstring testFolder = CurrentFolderW();
    ASSERT_TRUE(SetCurrentDirectoryW(start.c_str())) << "a long current folder is refused";
    char ansi[MAX_PATH];
    const DWORD needed = GetCurrentDirectoryA(MAX_PATH, ansi);
    InstallCopyList("files.lst");
    const std::wstring after = CurrentFolderW();
    SetCurrentDirectoryW(testFolder.c_str());

    // Windows answers with the size it would need, Wine with 0.
    ASSERT_TRUE(needed == 0 || needed >= MAX_PATH) << "the start folder fits after all";
    EXPECT_EQ(after, start) << "the install left its start folder";
    EXPECT_EQ(ReadBytes(root + "\\X\\files.lst"), "another list of the same name");
    EXPECT_EQ(ReadBytes(root + "\\X\\A.TXT"), "first file") << "an absolute copy is still made";
    EXPECT_EQ(GetFileAttributesW((L"\\\\?\\" + start + L"\\files.lst").c_str()), INVALID_FILE_ATTRIBUTES)
        << "the list in the start folder is deleted";
    RemoveTree(root);
}

}  // namespace
