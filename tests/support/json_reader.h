// A strict reader of one JSON value, for checking what the programs write for scripts: objects,
// arrays, strings (escapes undone, \u code points written as UTF-8), integers, true, false and null.
// Anything else, and anything after the value but blanks, makes the text unreadable.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qbx::test {

struct Json {
    enum class Kind { null, boolean, number, string, array, object };
    Kind kind = Kind::null;
    bool boolean = false;
    int64_t number = 0;
    std::string text;
    std::vector<Json> items;        // of an array; of an object, the values of `keys` in order
    std::vector<std::string> keys;  // of an object

    // The member named `key` of an object; nullptr when there is none.
    const Json* member(const std::string& key) const {
        for (size_t i = 0; i < keys.size(); ++i)
            if (keys[i] == key) return &items[i];
        return nullptr;
    }
};

namespace json_detail {

struct Reader {
    std::string_view in;
    size_t at = 0;

    void blanks() {
        while (at < in.size() && (in[at] == ' ' || in[at] == '\t' || in[at] == '\n' || in[at] == '\r')) ++at;
    }
    bool take(char c) {
        blanks();
        if (at < in.size() && in[at] == c) {
            ++at;
            return true;
        }
        return false;
    }
    bool word(std::string_view w) {
        if (in.substr(at, w.size()) != w) return false;
        at += w.size();
        return true;
    }

    static void put_utf8(std::string& out, uint32_t cp) {
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }

    bool string(std::string& out) {
        if (!take('"')) return false;
        while (at < in.size()) {
            const auto c = static_cast<unsigned char>(in[at++]);
            if (c == '"') return true;
            if (c < 0x20) return false;  // a control character must be escaped
            if (c != '\\') {
                out += static_cast<char>(c);
                continue;
            }
            if (at >= in.size()) return false;
            const char e = in[at++];
            switch (e) {
            case '"': case '\\': case '/': out += e; break;
            case 'b': out += '\b'; break;
            case 'f': out += '\f'; break;
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case 't': out += '\t'; break;
            case 'u': {
                if (at + 4 > in.size()) return false;
                uint32_t cp = 0;
                for (int i = 0; i < 4; ++i) {
                    const char h = in[at++];
                    cp <<= 4;
                    if (h >= '0' && h <= '9') cp |= static_cast<uint32_t>(h - '0');
                    else if (h >= 'a' && h <= 'f') cp |= static_cast<uint32_t>(h - 'a' + 10);
                    else if (h >= 'A' && h <= 'F') cp |= static_cast<uint32_t>(h - 'A' + 10);
                    else return false;
                }
                if (cp >= 0xD800 && cp <= 0xDFFF) return false;  // no surrogate pairs are expected
                put_utf8(out, cp);
                break;
            }
            default: return false;
            }
        }
        return false;
    }

    bool value(Json& v) {
        blanks();
        if (at >= in.size()) return false;
        const char c = in[at];
        if (c == '"') {
            v.kind = Json::Kind::string;
            return string(v.text);
        }
        if (c == '{') {
            ++at;
            v.kind = Json::Kind::object;
            if (take('}')) return true;
            do {
                v.keys.emplace_back();
                v.items.emplace_back();
                if (!string(v.keys.back()) || !take(':') || !value(v.items.back())) return false;
            } while (take(','));
            return take('}');
        }
        if (c == '[') {
            ++at;
            v.kind = Json::Kind::array;
            if (take(']')) return true;
            do {
                v.items.emplace_back();
                if (!value(v.items.back())) return false;
            } while (take(','));
            return take(']');
        }
        if (c == '-' || (c >= '0' && c <= '9')) {
            v.kind = Json::Kind::number;
            const bool negative = c == '-';
            if (negative) ++at;
            const size_t first = at;
            while (at < in.size() && in[at] >= '0' && in[at] <= '9') v.number = v.number * 10 + (in[at++] - '0');
            if (at == first || (in[first] == '0' && at - first > 1)) return false;
            if (negative) v.number = -v.number;
            return true;
        }
        if (word("true") || word("false")) {
            v.kind = Json::Kind::boolean;
            v.boolean = c == 't';
            return true;
        }
        return word("null");
    }
};

}  // namespace json_detail

// Reads `text` as exactly one JSON value; nothing when it is not one.
inline std::optional<Json> parse_json(std::string_view text) {
    json_detail::Reader r{text};
    Json v;
    if (!r.value(v)) return std::nullopt;
    r.blanks();
    if (r.at != text.size()) return std::nullopt;
    return v;
}

}  // namespace qbx::test
