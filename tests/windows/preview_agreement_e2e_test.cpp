// kestrin-preview's reading of a copy list agrees with what Kestrin does
// with the same list: every folder and file the install makes was predicted,
// and every predicted copy of an existing source was made.

#include <windows.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "wine_test_support.h"

namespace {

// The preview's JSON gives each byte as the code point of the same number.
std::string Latin1Bytes(const std::string &utf8)
{
    std::string bytes;
    for (size_t i = 0; i < utf8.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(utf8[i]);
        if (c < 0x80) {
            bytes += static_cast<char>(c);
        } else {
            bytes += static_cast<char>(((c & 0x03) << 6) | (utf8[i + 1] & 0x3F));
            ++i;
        }
    }
    return bytes;
}

std::string Upper(std::string text)
{
    for (char &c : text)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 0x20);
    return text;
}

// Reads the preview's JSON report; a report that is not JSON, or lacks a key
// the test reads, is a failure of the test, not a crash of it.
template <typename Check>
void ReadReport(const std::string &path, Check check)
{
    try {
        check(nlohmann::json::parse(ReadBytes(path).value_or("")));
    } catch (const nlohmann::json::exception &e) {
        ADD_FAILURE() << "the preview's report " << path << ": " << e.what();
    }
}

const struct {
    const char *what;
    const char *list;
    unsigned long status;  // the preview's exit status: 1 flagged, 0 clean
} kLists[] = {
    // The worked example, its destinations below the test's own root.
    {"the worked example",
     "DISK1\\A.TXT %ROOT%\\TOOLS\\VIEWER\\A.TXT\r\n"
     "DISK1\\B.TXT %ROOT%\\TOOLS\\VIEWER\\DOCS\\READ ME.TXT\r\n"
     "DISK1\\A.TXT SETUP.INI",
     1},
    {"a line without a blank, and an empty line",
     "DISK1\\A.TXT %ROOT%\\P\\A.TXT\nnoblank\nDISK1\\B.TXT %ROOT%\\Q\\B.TXT\n\n"
     "DISK1\\A.TXT %ROOT%\\R\\A.TXT\nDISK1\\B.TXT %ROOT%\\S\\B.TXT\n",
     1},
    {"a leading blank, two blanks, a trailing backslash, doubled backslashes",
     " DISK1\\A.TXT %ROOT%\\L\\A.TXT\nDISK1\\A.TXT  %ROOT%\\T\\A.TXT\n"
     "DISK1\\B.TXT %ROOT%\\E\\F\\\nDISK1\\B.TXT %ROOT%\\\\D\\\\\\B.TXT\n",
     1},
    {"a missing source, a relative destination, a lone CR, a Ctrl-Z",
     "DISK1\\NONE.TXT %ROOT%\\M\\N.TXT\nDISK1\\A.TXT HERE.TXT\rDISK1\\B.TXT %ROOT%\\C\\B.TXT\n"
     "\x1A" "DISK1\\A.TXT %ROOT%\\Z\\A.TXT\n",
     1},
    // Not flagged, so every copy must be made.
    {"CR CR LF, a line of blanks, trailing empty lines",
     "DISK1\\A.TXT %ROOT%\\K\\A.TXT\r\r\n  \r\nDISK1\\B.TXT %ROOT%\\K\\B.TXT\r\n\r\n\r\n", 0},
    {"a CR at the very end", "DISK1\\A.TXT %ROOT%\\J\\A.TXT\r", 0},
};

TEST(PreviewAgreement, InstallMakesWhatThePreviewForesees)
{
    int index = 0;
    for (const auto &c : kLists) {
        SCOPED_TRACE(c.what);
        std::string list = c.list;
        size_t entries = 0;
        for (size_t at = 0; (at = list.find("%ROOT%", at)) != std::string::npos; at += 6)
            ++entries;
        const std::string root = MakeTestRoot("preview-agreement-" + std::to_string(++index));
        const std::string start = root + "\\start";
        MakeFolders(start + "\\DISK1");
        WriteBytes(start + "\\DISK1\\A.TXT", "a");
        WriteBytes(start + "\\DISK1\\B.TXT", "b");
        for (size_t at; (at = list.find("%ROOT%")) != std::string::npos;)
            list.replace(at, 6, root);
        WriteBytes(start + "\\files.lst", list);

        const std::string output = root + "\\preview.json";
        ProgramRun preview = RunProgramWithOutput(ProgramFolder() + "\\kestrin-preview.exe",
                                                  "kestrin-preview list --json files.lst", start,
                                                  output);
        ASSERT_TRUE(preview.ended);
        EXPECT_EQ(preview.exitCode, c.status);

        // Everything the install may make, as paths relative to the root.
        std::set<std::string> foreseen = {"START\\FILES.LST"};
        std::vector<std::pair<std::string, std::string>> copies;  // source, destination
        const std::string rootPrefix = Upper(root) + "\\";
        auto foresee = [&](std::string path) {
            path = Upper(path);
            for (size_t at; (at = path.find("\\\\")) != std::string::npos;)
                path.erase(at, 1);  // the platform takes doubled backslashes as one
            if (path.rfind(rootPrefix, 0) == 0)
                foreseen.insert(path.substr(rootPrefix.size()));
        };
        bool read = false;
        ReadReport(output, [&](const nlohmann::json &report) {
            EXPECT_EQ(report.at("summary").at("status").get<unsigned long>(), preview.exitCode);
            for (const auto &entry : report.at("entries")) {
                if (entry.at("makesFolders")) {
                    std::string folder = entry.at("foldersIn") == "drive-root"
                                             ? Latin1Bytes(entry.at("driveRoot").at("latin1"))
                                             : start + "\\";
                    for (const auto &name : entry.at("folders")) {
                        folder += Latin1Bytes(name.at("latin1")) + "\\";
                        foresee(folder.substr(0, folder.size() - 1));
                    }
                }
                std::string destination = Latin1Bytes(entry.at("destination").at("latin1"));
                if (destination.size() > 1 && destination[1] != ':')
                    destination = start + "\\" + destination;  // relative to the start folder
                if (entry.at("copy") == "attempted") {
                    foresee(destination);
                    // A copy must succeed where nothing about its entry was flagged but
                    // what the platform takes in its stride.
                    bool plain = true;
                    for (const auto &trap : entry.at("traps"))
                        plain &= trap.at("trap") == "relative-destination" ||
                                 trap.at("trap") == "doubled-backslashes";
                    if (plain)
                        copies.emplace_back(start + "\\" + Latin1Bytes(entry.at("source").at("latin1")),
                                            destination);
                }
            }
            read = true;
        });
        DeleteFileA(output.c_str());
        if (!read)
            continue;

        ProgramRun install = RunProgram(ProgramFolder() + "\\Kestrin.exe", "Kestrin.exe &files.lst", start);
        ASSERT_TRUE(install.ended);

        for (const std::string &path : ListTree(root)) {
            std::string name = Upper(path);
            if (!name.empty() && name.back() == '\\')
                name.pop_back();
            if (name.rfind("START\\DISK1", 0) == 0 || name == "START")
                continue;
            EXPECT_TRUE(foreseen.count(name)) << "made but not foreseen: " << path;
        }
        for (const auto &[source, destination] : copies)
            if (IsFile(source))
                EXPECT_EQ(ReadBytes(destination), ReadBytes(source)) << "foreseen copy " << destination;
        if (c.status == 0)
            EXPECT_EQ(copies.size(), entries)
                << "a clean list: every entry is a plain copy";
    }
}

// The Windows build's walk lists folders with the calls Kestrin makes: each
// rename it foresees happens, and each it shows as refused does not.
TEST(PreviewAgreement, WalkRenamesWhatThePreviewForesees)
{
    const std::string root = MakeTestRoot("preview-agreement-walk");
    MakeFolders(root + "\\site\\sub");
    MakeFolders(root + "\\site\\.cache");
    for (const char *file : {"a.htm", "B.HTM", "h.htm", "h.html", "c.html", "sub\\x.hTm", ".cache\\f.htm"})
        WriteBytes(root + "\\site\\" + file, file);

    const std::string output = root + "\\walk.json";
    ProgramRun preview = RunProgramWithOutput(ProgramFolder() + "\\kestrin-preview.exe",
                                              "kestrin-preview walk --json site", root, output);
    ASSERT_TRUE(preview.ended);
    EXPECT_EQ(preview.exitCode, 0u);
    std::vector<std::string> renamed, refused;
    ReadReport(output, [&](const nlohmann::json &report) {
        for (const auto &item : report.at("items")) {
            const std::string path = Latin1Bytes(item.at("path").at("latin1"));
            if (item.at("step") == "rename")
                renamed.push_back(path);
            else if (item.at("step") == "refused")
                refused.push_back(path);
        }
    });
    EXPECT_EQ(renamed, (std::vector<std::string>{"a.htm", "B.HTM", "sub\\x.hTm"}));
    EXPECT_EQ(refused, (std::vector<std::string>{"h.htm"}));

    ProgramRun walk = RunProgram(ProgramFolder() + "\\Kestrin.exe", "Kestrin.exe site", root);
    ASSERT_TRUE(walk.ended);
    for (const std::string &path : renamed) {
        EXPECT_FALSE(IsFile(root + "\\site\\" + path)) << path;
        EXPECT_TRUE(IsFile(root + "\\site\\" + path + "L")) << path;
    }
    for (const std::string &path : refused)
        EXPECT_TRUE(IsFile(root + "\\site\\" + path)) << path;
    EXPECT_TRUE(IsFile(root + "\\site\\.cache\\f.htm"));
}

}  // namespace
