// Cutting messages from the bytes of standard input, and framing the answers.
#include "lsp/transport.h"

#include <charconv>

namespace qbx::lsp {

namespace {

constexpr std::string_view header_end = "\r\n\r\n";
constexpr std::string_view length_name = "content-length:";

bool same_letters(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x + 32);
        if (x != b[i]) return false;
    }
    return true;
}

// The Content-Length of a header, or -1 when it has none that is valid.
long long content_length(std::string_view header) {
    long long length = -1;
    size_t start = 0;
    while (start < header.size()) {
        size_t end = header.find("\r\n", start);
        if (end == std::string_view::npos) end = header.size();
        const std::string_view line = header.substr(start, end - start);
        if (line.size() > length_name.size() && same_letters(line.substr(0, length_name.size()), length_name)) {
            std::string_view digits = line.substr(length_name.size());
            while (!digits.empty() && (digits.front() == ' ' || digits.front() == '\t')) digits.remove_prefix(1);
            while (!digits.empty() && (digits.back() == ' ' || digits.back() == '\t')) digits.remove_suffix(1);
            long long n = -1;
            const auto r = std::from_chars(digits.data(), digits.data() + digits.size(), n);
            if (r.ec != std::errc{} || r.ptr != digits.data() + digits.size() || n < 0) return -1;
            length = n;
        }
        start = end + 2;
    }
    return length;
}

// Where the next header seems to start after `from`: a line beginning with Content-Length.
size_t next_header(const std::string& buffer, size_t from) {
    for (size_t at = from; at < buffer.size(); ++at) {
        const size_t found = buffer.find(':', at);
        if (found == std::string::npos) return std::string::npos;
        // Compare the name that ends at this colon.
        if (found + 1 >= length_name.size()) {
            const size_t start = found + 1 - length_name.size();
            if (start >= from && same_letters(std::string_view(buffer).substr(start, length_name.size()), length_name))
                return start;
        }
        at = found;
    }
    return std::string::npos;
}

// Whether a Content-Length line with a number and its line end starts at `at`.
bool is_header_line(const std::string& text, size_t at) {
    size_t i = at + length_name.size();
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    const size_t digits = i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
    return i > digits && text.compare(i, 2, "\r\n") == 0;
}

}  // namespace

void feed(Framer& f, std::string_view bytes) {
    if (f.skipping > 0) {
        // Read past an over-long body, keeping nothing of it.
        const size_t n = bytes.size() < f.skipping ? bytes.size() : f.skipping;
        f.skipping -= n;
        bytes.remove_prefix(n);
    }
    f.buffer.append(bytes);
}

Frame next_frame(Framer& f, std::string& body) {
    if (f.skipping > 0) return Frame::need_more;
    if (!f.kept.empty()) {
        body.swap(f.kept);
        f.kept.clear();
        return Frame::too_large;
    }
    const size_t end = f.buffer.find(header_end);
    if (end == std::string::npos) {
        // Bytes that can be no header are dropped as they come, so that garbage does not pile up.
        if (f.buffer.size() > 65536) f.buffer.erase(0, f.buffer.size() - length_name.size());
        return Frame::need_more;
    }
    const long long length = content_length(std::string_view(f.buffer).substr(0, end));
    if (length < 0) {
        // No valid header: resume at the next Content-Length after it, or after the empty line.
        const size_t next = next_header(f.buffer, 1);
        f.buffer.erase(0, next != std::string::npos && next < end ? next : end + header_end.size());
        return Frame::bad_header;
    }
    const size_t start = end + header_end.size();
    const auto size = static_cast<unsigned long long>(length);
    if (size > body_limit) {
        const size_t have = f.buffer.size() - start;
        f.kept = f.buffer.substr(start, have < kept_start ? have : kept_start);
        if (have >= size) {
            f.buffer.erase(0, start + size);
        } else {
            f.skipping = static_cast<size_t>(size - have);
            f.buffer.clear();
        }
        if (f.skipping > 0) return Frame::need_more;
        body.swap(f.kept);
        f.kept.clear();
        return Frame::too_large;
    }
    if (f.buffer.size() - start < size) return Frame::need_more;
    body.assign(f.buffer, start, static_cast<size_t>(size));
    f.buffer.erase(0, start + static_cast<size_t>(size));
    // A header inside the body means its Content-Length was too large: a JSON text holds no raw line
    // end after a name and a number, so the next message starts there and goes back to the buffer.
    const size_t next = next_header(body, 0);
    if (next != std::string::npos) {
        std::string rest = body.substr(next) + f.buffer;
        if (is_header_line(rest, 0)) {
            f.buffer.swap(rest);
            body.resize(next);
        }
    }
    return Frame::message;
}

bool cut_short(Framer& f, std::string& body) {
    if (f.skipping > 0) return false;
    const size_t end = f.buffer.find(header_end);
    if (end == std::string::npos) return false;
    const size_t start = end + header_end.size();
    const size_t next = next_header(f.buffer, start);
    if (next == std::string::npos) return false;
    body.assign(f.buffer, start, next - start);
    f.buffer.erase(0, next);
    return true;
}

std::string frame(std::string_view body) {
    std::string out = "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n";
    out.append(body);
    return out;
}

}  // namespace qbx::lsp
