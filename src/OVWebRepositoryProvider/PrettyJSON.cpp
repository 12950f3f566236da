#include "OVWebRepositoryProvider/PrettyJSON.h"

#include <boost/json/array.hpp>
#include <boost/json/object.hpp>
#include <boost/json/string.hpp>
#include <boost/json/value.hpp>

#include <algorithm>
#include <string_view>
#include <vector>

#include "NuvloCore/Coding/JSONText.h"

namespace orvane::web {

namespace json = boost::json;

namespace {

void indent(std::string& out, int level) { out.append(static_cast<std::size_t>(level) * 2, ' '); }

void append(std::string& out, const json::value& value, int level) {
    if (value.is_object()) {
        const auto& object = value.get_object();
        if (object.empty()) {
            out += "{\n\n";
            indent(out, level);
            out += '}';
            return;
        }
        std::vector<const json::key_value_pair*> members;
        for (const auto& member : object) members.push_back(&member);
        std::sort(members.begin(), members.end(), [](const auto* a, const auto* b) { return a->key() < b->key(); });
        out += "{\n";
        for (std::size_t i = 0; i < members.size(); ++i) {
            indent(out, level + 1);
            nuvlo::core::coding::appendJSON(out, json::string(members[i]->key()));
            out += " : ";
            append(out, members[i]->value(), level + 1);
            if (i + 1 < members.size()) out += ',';
            out += '\n';
        }
        indent(out, level);
        out += '}';
    } else if (value.is_array()) {
        const auto& array = value.get_array();
        if (array.empty()) {
            out += "[\n\n";
            indent(out, level);
            out += ']';
            return;
        }
        out += "[\n";
        for (std::size_t i = 0; i < array.size(); ++i) {
            indent(out, level + 1);
            append(out, array[i], level + 1);
            if (i + 1 < array.size()) out += ',';
            out += '\n';
        }
        indent(out, level);
        out += ']';
    } else {
        nuvlo::core::coding::appendJSON(out, value);
    }
}

}  // namespace

std::string prettyJSON(const json::value& value) {
    std::string out;
    append(out, value, 0);
    return out;
}

}  // namespace orvane::web
