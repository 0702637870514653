// file: URIs (RFC 8089) and the names of files.
#include "lsp/uri.h"

namespace qbx::lsp {

namespace {

// Converts file: URIs to file names and back, and builds the keys by which lsp/view.cpp looks up
// open documents and roots. Decoding checks the scheme, drops the query and fragment, then
// unescapes host and path separately; encoding puts a UNC host back into the authority. Nothing
// here keeps state: the windows argument alone selects the drive, UNC and backslash handling.
int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string unescape(std::string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // An escape needs two hex digits after the "%"; a malformed or cut-off one, as in "50%" or
        // "%zz", is copied as it stands.
        if (text[i] == '%' && i + 2 < text.size() && hex_value(text[i + 1]) >= 0 && hex_value(text[i + 2]) >= 0) {
            out += static_cast<char>(hex_value(text[i + 1]) * 16 + hex_value(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

bool unreserved(char c) {
    return is_letter(c) || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' || c == '~' || c == '/';
}

}  // namespace

std::string path_from_uri(std::string_view uri, bool windows) {
    constexpr std::string_view scheme = "file://";
    if (uri.size() < scheme.size()) return "";
    for (size_t i = 0; i < scheme.size(); ++i) {
        char c = uri[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
        if (c != scheme[i]) return "";
    }
    std::string_view rest = uri.substr(scheme.size());
    // The cut comes before unescaping, so an escaped "%23" or "%3F" stays part of the file name.
    const size_t query = rest.find_first_of("?#");
    if (query != std::string_view::npos) rest = rest.substr(0, query);
    const size_t slash = rest.find('/');
    const std::string host = unescape(rest.substr(0, slash == std::string_view::npos ? rest.size() : slash));
    std::string path = slash == std::string_view::npos ? std::string("/") : unescape(rest.substr(slash));
    if (!windows) {
        if (!host.empty() && host != "localhost") return "//" + host + path;
        return path;
    }
    // "/c:/a" is a drive letter; anything else with a host is a UNC name.
    if (path.size() >= 3 && path[0] == '/' && is_letter(path[1]) && path[2] == ':') path.erase(0, 1);
    if (!host.empty() && host != "localhost") path = "//" + host + path;
    for (char& c : path)
        if (c == '/') c = '\\';
    return path;
}

std::string uri_from_path(std::string_view path, bool windows) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string name(path);
    if (windows)
        for (char& c : name)
            if (c == '\\') c = '/';
    std::string out = "file://";
    size_t start = 0;
    if (windows && name.size() >= 2 && name[0] == '/' && name[1] == '/') {
        // \\host\share\x: the host goes into the authority.
        const size_t end = name.find('/', 2);
        out += name.substr(2, end == std::string::npos ? std::string::npos : end - 2);
        start = end == std::string::npos ? name.size() : end;
    } else if (windows && name.size() >= 2 && is_letter(name[0]) && name[1] == ':') {
        out += '/';
        out += name[0];
        out += ':';
        start = 2;
    }
    for (size_t i = start; i < name.size(); ++i) {
        const char c = name[i];
        if (unreserved(c)) {
            out += c;
        } else {
            // Where char is signed, a byte from 0x80 up is negative and would index outside the
            // digits; as unsigned, 0xC3 gives "%C3".
            const auto b = static_cast<unsigned char>(c);
            out += '%';
            out += hex[b >> 4];
            out += hex[b & 15];
        }
    }
    return out;
}

// Only ASCII letters are folded; other bytes must match exactly.
std::string name_key(std::string_view path, bool windows) {
    std::string key(path);
    for (char& c : key) {
        if (c == '\\' && windows) c = '/';
        if (windows && c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    }
    return key;
}

}  // namespace qbx::lsp
