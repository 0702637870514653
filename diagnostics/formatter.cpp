// The message formatter: a small printf of its own, with widths that never overflow a field.
#include <charconv>
#include <cstring>

#include "diagnostics/diagnostics.h"

namespace qbx::diagnostics {

namespace {

// Appends to the shared result buffer and cuts whatever does not fit.
struct Output {
    char* data;
    int length = 0;
    int capacity;  // characters, not counting the terminating zero

    void put(char c) {
        if (length < capacity) data[length++] = c;
    }
    void put(const char* text, int count) {
        for (int i = 0; i < count; ++i) put(text[i]);
    }
};

// Writes `text` into a field of `width` characters: padded on the left, or all "*" when too long.
void put_field(Output& out, const char* text, int count, int width, char pad) {
    if (width > 0 && count > width) {
        for (int i = 0; i < width; ++i) out.put('*');
        return;
    }
    for (int i = count; i < width; ++i) out.put(pad);
    out.put(text, count);
}

int decimal_text(int64_t value, char* digits) {
    return static_cast<int>(std::to_chars(digits, digits + 24, value).ptr - digits);
}

int hex_text(uint32_t value, char* digits) {
    char reversed[8];
    int n = 0;
    do {
        reversed[n++] = "0123456789abcdef"[value & 15];
        value >>= 4;
    } while (value != 0);
    int length = 0;
    while (n > 0) digits[length++] = reversed[--n];
    return length;
}

// The low 16 bits of a value, sign-extended.
int32_t low_word(int64_t value) {
    return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint64_t>(value) & 0xFFFF));
}

}  // namespace

const char* format(const char* pattern, std::initializer_list<FormatArg> args) {
    // Built apart and copied at the end, so that an argument may be an earlier result.
    char buffer[format_capacity];
    Output out{buffer, 0, format_capacity - 1};
    const FormatArg* arg = args.begin();
    auto next_arg = [&]() -> FormatArg {
        if (arg == args.end()) return FormatArg(0);
        return *arg++;
    };

    for (const char* p = pattern; *p != 0; ++p) {
        if (*p != '%') {
            out.put(*p);
            continue;
        }
        ++p;
        char pad = ' ';
        if (*p == '0') pad = '0';
        int width = 0;
        while (*p >= '0' && *p <= '9') {
            if (width < format_capacity) width = width * 10 + (*p - '0');
            ++p;
        }
        if (*p == 0) break;
        char digits[24];
        switch (*p) {
        case 'c': {
            char c = static_cast<char>(next_arg().number);
            put_field(out, &c, 1, width, pad);
            break;
        }
        case 's': {
            const char* text = next_arg().text;
            if (text == nullptr) text = "";
            put_field(out, text, static_cast<int>(std::strlen(text)), width, pad);
            break;
        }
        case 'f':
            if (p[1] == 's') {
                ++p;
                const char* text = next_arg().text;
                if (text == nullptr) text = "";
                put_field(out, text, static_cast<int>(std::strlen(text)), width, pad);
            } else {
                out.put("%f", 2);
            }
            break;
        case 'd':
        case 'i':
            put_field(out, digits, decimal_text(low_word(next_arg().number), digits), width, pad);
            break;
        case 'x':
            put_field(out, digits, hex_text(static_cast<uint32_t>(low_word(next_arg().number)), digits), width, pad);
            break;
        case 'l':
            ++p;
            if (*p == 'd' || *p == 'i') {
                int32_t v = static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(next_arg().number)));
                put_field(out, digits, decimal_text(v, digits), width, pad);
            } else if (*p == 'x') {
                uint32_t v = static_cast<uint32_t>(static_cast<uint64_t>(next_arg().number));
                put_field(out, digits, hex_text(v, digits), width, pad);
            } else if (*p == 0) {
                --p;  // a pattern ending in "%l": nothing more to write
            } else {
                out.put(*p);
            }
            break;
        default:
            out.put(*p);
            break;
        }
    }
    buffer[out.length] = 0;
    std::memcpy(diagnostics_state.formatted, buffer, static_cast<size_t>(out.length) + 1);
    return diagnostics_state.formatted;
}

}  // namespace qbx::diagnostics
