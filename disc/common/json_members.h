#pragma once

// A JSON object written member by member. A report that holds JSON another
// renderer has already written (a list entry, a command tail) puts it in as
// the text it is, so that no renderer's output is ever parsed back.

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

struct JsonMember {
    std::string name;
    nlohmann::ordered_json value;
    std::string text;  // JSON text, used in place of value when isText
    bool isText = false;
};

JsonMember ValueMember(std::string name, nlohmann::ordered_json value);
JsonMember TextMember(std::string name, std::string json);

// The object laid out as nlohmann::json's dump(indent) lays it out, -1 for
// one line; a text member is indented as one of its values would be, or
// put on the one line. Bytes that are not UTF-8 show as U+FFFD (disc and
// staged names need not be UTF-8).
std::string JsonObjectText(const std::vector<JsonMember> &members, int indent);

// One value as dump(indent) gives it, with U+FFFD for bytes that are not UTF-8.
std::string JsonValueText(const nlohmann::ordered_json &value, int indent);
