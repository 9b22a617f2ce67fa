#include "json_members.h"

JsonMember ValueMember(std::string name, nlohmann::ordered_json value)
{
    return {std::move(name), std::move(value), "", false};
}

JsonMember TextMember(std::string name, std::string json)
{
    return {std::move(name), nullptr, std::move(json), true};
}

std::string JsonValueText(const nlohmann::ordered_json &value, int indent)
{
    return value.dump(indent, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

namespace {

// Text laid out for the top level, moved in by one level; for one line
// (indent < 0), each line end and the indent after it left out. No line
// end of JSON text falls inside a string, so each starts a line of layout.
std::string Indented(const std::string &text, int indent)
{
    std::string moved;
    moved.reserve(text.size());
    bool lineStart = false;
    for (char c : text) {
        if (indent < 0 && (c == '\n' || (lineStart && c == ' '))) {
            lineStart = true;
            continue;
        }
        lineStart = false;
        moved += c;
        if (c == '\n')
            moved.append(static_cast<size_t>(indent), ' ');
    }
    return moved;
}

}  // namespace

std::string JsonObjectText(const std::vector<JsonMember> &members, int indent)
{
    const std::string margin = indent < 0 ? "" : std::string(static_cast<size_t>(indent), ' ');
    const std::string lineEnd = indent < 0 ? "" : "\n";
    std::string json = "{";
    for (size_t i = 0; i < members.size(); ++i) {
        const JsonMember &member = members[i];
        json += (i ? "," : "") + lineEnd + margin;
        json += JsonValueText(member.name, -1) + (indent < 0 ? ":" : ": ");
        json += Indented(member.isText ? member.text : JsonValueText(member.value, indent), indent);
    }
    return json + (members.empty() ? "" : lineEnd) + "}";
}
