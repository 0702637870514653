// A fuzz entry for the language server's reading of messages: any bytes through the framing, every
// body cut from them through the JSON reader, and what it reads written back and read again, which
// must give the same text.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "lsp/json.h"
#include "lsp/transport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace qbx::lsp;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    // The bytes as one body, and as a stream cut into messages in pieces of seven bytes.
    auto read_back = [](const std::string& body) {
        json::Value v;
        std::string error;
        if (!json::parse(body, v, error)) return;
        json::Writer w;
        w.value(v);
        json::Value again;
        if (!json::parse(w.out, again, error)) std::abort();
        json::Writer w2;
        w2.value(again);
        if (w2.out != w.out) std::abort();
    };
    read_back(std::string(bytes));
    Framer f;
    for (size_t at = 0; at < bytes.size(); at += 7) {
        feed(f, bytes.substr(at, 7));
        std::string body;
        for (Frame frame; (frame = next_frame(f, body)) != Frame::need_more;)
            if (frame == Frame::message) read_back(body);
    }
    return 0;
}
