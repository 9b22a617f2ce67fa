#pragma once

// Full command lines and what Kestrin makes of them: the tail, the job it
// selects and the text that job receives. Shared by the native tail tests,
// the dispatch tests and the end-to-end runs under Wine.

enum class Job { OpenDocument, InstallCopyList, FixHtmExtensions };

struct CommandLineCase {
    const char *commandLine;
    const char *tail;
    Job job;
    const char *jobText;
};

// The paths are examples only; none of them exists on a test machine.
inline constexpr CommandLineCase kCommandLineCases[] = {
    {"C:\\Tools\\tool.exe $D:\\Docs\\readme.txt", "$D:\\Docs\\readme.txt",
     Job::OpenDocument, "D:\\Docs\\readme.txt"},
    // A blank in the document stays part of the one file name.
    {"C:\\Tools\\tool.exe $D:\\Docs\\read me.txt", "$D:\\Docs\\read me.txt",
     Job::OpenDocument, "D:\\Docs\\read me.txt"},
    {"\"C:\\Program Files\\tool.exe\" &C:\\Temp\\files.lst", "&C:\\Temp\\files.lst",
     Job::InstallCopyList, "C:\\Temp\\files.lst"},
    // Nothing has to follow a quoted name's closing quote.
    {"\"C:\\Tools\\tool.exe\"&C:\\Temp\\files.lst", "&C:\\Temp\\files.lst",
     Job::InstallCopyList, "C:\\Temp\\files.lst"},
    {"  tool.exe \t  C:\\Web\\Pages", "C:\\Web\\Pages",
     Job::FixHtmExtensions, "C:\\Web\\Pages"},
    {"tool.exe\t$D:\\Docs\\readme.txt", "$D:\\Docs\\readme.txt",
     Job::OpenDocument, "D:\\Docs\\readme.txt"},
    // Blanks after the "$" and at the end belong to the document.
    {"tool.exe $ readme.txt  ", "$ readme.txt  ",
     Job::OpenDocument, " readme.txt  "},
    // A tail in quotes is not unquoted.
    {"tool.exe \"$D:\\Docs\\readme.txt\"", "\"$D:\\Docs\\readme.txt\"",
     Job::FixHtmExtensions, "\"$D:\\Docs\\readme.txt\""},
    {"tool.exe C:\\Web\\Pages & more", "C:\\Web\\Pages & more",
     Job::FixHtmExtensions, "C:\\Web\\Pages & more"},
    {"tool.exe", "", Job::FixHtmExtensions, ""},
    {"tool.exe  \t", "", Job::FixHtmExtensions, ""},
    // A quoted name without its closing quote runs to the end of the line.
    {"\"C:\\Tools\\tool.exe $D:\\Docs\\readme.txt", "",
     Job::FixHtmExtensions, ""},
    // A TAB ends a quoted name too; its closing quote then joins the tail.
    {"\"C:\\My\tTools\\tool.exe\" $D:\\x.txt", "Tools\\tool.exe\" $D:\\x.txt",
     Job::FixHtmExtensions, "Tools\\tool.exe\" $D:\\x.txt"},
    // A quote inside a bare name is an ordinary character.
    {"tool\"x y $a.txt", "y $a.txt", Job::FixHtmExtensions, "y $a.txt"},
    {"tool.exe $", "$", Job::OpenDocument, ""},
    {"tool.exe &", "&", Job::InstallCopyList, ""},
};

// Further edges of the tail rule and the dispatch.
inline constexpr CommandLineCase kCommandLineEdgeCases[] = {
    {"", "", Job::FixHtmExtensions, ""},
    {" \t \t", "", Job::FixHtmExtensions, ""},
    {"\"tool.exe\"", "", Job::FixHtmExtensions, ""},
    {"\"\"", "", Job::FixHtmExtensions, ""},
    // Only blanks and TABs are skipped after the name.
    {"tool.exe \n$x", "\n$x", Job::FixHtmExtensions, "\n$x"},
    {"\"tool.exe\"\v&x", "\v&x", Job::FixHtmExtensions, "\v&x"},
    // Directly after a bare name, a line feed is still part of the name.
    {"tool.exe\n $x", "$x", Job::OpenDocument, "x"},
    {"tool.exe\v &x", "&x", Job::InstallCopyList, "x"},
    // A quoted name never ends at a blank.
    {"\"my tool.exe\" $x", "$x", Job::OpenDocument, "x"},
    {"\"my tool.exe\"$ x", "$ x", Job::OpenDocument, " x"},
    {"\"tool.exe\" \t ", "", Job::FixHtmExtensions, ""},
    // "$" and "&" count only as the first byte.
    {"tool.exe a$b", "a$b", Job::FixHtmExtensions, "a$b"},
    {"tool.exe $&x", "$&x", Job::OpenDocument, "&x"},
    {"tool.exe &$x", "&$x", Job::InstallCopyList, "$x"},
    {"tool.exe \x80$x", "\x80$x", Job::FixHtmExtensions, "\x80$x"},
    {"tool.exe \xff", "\xff", Job::FixHtmExtensions, "\xff"},
    {"tool.exe \xa0x", "\xa0x", Job::FixHtmExtensions, "\xa0x"},
};
