// The framing of the protocol: each message is a header of "Name: value" lines, an empty line, and
// a body of Content-Length bytes. Bytes arrive in pieces of any size; messages are cut from them.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace qbx::lsp {

// The largest body kept; a longer one is read past, and only its start is kept, so that its request
// can still be answered with an error (a document of 150 MB must not take the server's memory).
constexpr size_t body_limit = 64u << 20;
constexpr size_t kept_start = 4096;  // of a body over the limit

enum class Frame {
    message,    // `body` holds one message
    too_large,  // `body` holds the start of a message longer than the limit
    bad_header, // a header without a valid Content-Length was skipped
    need_more,  // the buffer holds no complete message yet
};

struct Framer {
    std::string buffer;     // bytes received and not yet cut into messages
    size_t skipping = 0;    // bytes of an over-long body still to be read past
    std::string kept;       // the start of that body
    bool end = false;       // the input has ended
};

// Adds bytes as they were read.
void feed(Framer& f, std::string_view bytes);
// Cuts the next message from the buffer.
Frame next_frame(Framer& f, std::string& body);
// The input has gone quiet while a body is incomplete: when a new header starts inside what was
// received, the body is taken to end there (its Content-Length was too large). True when that
// gave a message, now in `body`.
bool cut_short(Framer& f, std::string& body);

// A whole message with its header.
std::string frame(std::string_view body);

}  // namespace qbx::lsp
