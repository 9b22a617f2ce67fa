// Any bytes as AUTORUN.INF: each key of [autorun] comes once, without
// regard to case, trimmed and on one line, in the order of its lines; the
// program and icon named are parts of the value.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>

#include "autorun_reader.h"
#include "name_tree.h"

namespace {

void Require(bool condition)
{
    if (!condition)
        std::abort();
}

bool OnOneLineTrimmed(const std::string &text)
{
    if (text.find_first_of("\r\n") != std::string::npos)
        return false;
    return text.empty() || (text.front() != ' ' && text.front() != '\t' && text.back() != ' ' && text.back() != '\t');
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string bytes(reinterpret_cast<const char *>(data), size);
    std::set<std::string> keys;
    int lastLine = 0;
    for (const AutorunKey &key : ReadAutorun(bytes)) {
        Require(keys.insert(FoldAscii(key.key)).second);
        Require(key.line > lastLine);
        lastLine = key.line;
        Require(OnOneLineTrimmed(key.key) && OnOneLineTrimmed(key.value));
        Require(key.key.find('=') == std::string::npos);
        Require(key.value.find(CommandProgram(key.value)) != std::string::npos);
        Require(key.value.find(IconFile(key.value)) != std::string::npos);
    }
    return 0;
}
