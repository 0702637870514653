// Packed text: strings coded as 4-bit nibbles against a table of the 14 most frequent bytes, with runs
// of equal characters folded.
#include <array>

#include "bytecode/data_blocks.h"
#include "output/macro_file.h"

namespace qbx::output {

namespace {

constexpr int nibble_escape = bytecode::packed_text::escape;  // a byte without a code follows as two nibbles
constexpr int nibble_run = bytecode::packed_text::run;        // a run: count - 2, then the character
// A run's length less shortest_run must fit in one nibble, since put() keeps just the low four
// bits.
constexpr int longest_run = bytecode::packed_text::longest_run;

struct NibbleWriter {
    // Borrowed from the caller; bytes pushed to it directly while a half is pending would land
    // ahead of that half.
    std::vector<uint8_t>& out;
    int pending = -1;  // the low half waiting for its high half

    void put(int nibble) {
        if (pending < 0) {
            pending = nibble & 0x0F;
        } else {
            out.push_back(static_cast<uint8_t>(pending | ((nibble & 0x0F) << 4)));
            pending = -1;
        }
    }
    // High nibble first, but put() fills the low half of a byte first: 0x41 written at a byte
    // boundary is stored as 0x14.
    void put_byte(int value) {
        put((value >> 4) & 0x0F);
        put(value & 0x0F);
    }
};

}  // namespace

// Counts bytes over all strings, builds one shared table, then writes the string count, the table
// and the nibble stream. An empty list gives a default Packed, without count or table.
Packed pack_strings(const std::vector<std::string>& strings) {
    Packed result;
    if (strings.empty()) return result;

    std::array<int64_t, 256> counts{};
    size_t total = 0;
    for (const std::string& s : strings) {
        total += s.size();
        // The cast keeps bytes above 127 from becoming negative indexes where char is signed.
        for (char c : s) ++counts[static_cast<unsigned char>(c)];
    }

    uint8_t table[frequent_table_size] = {};
    // Ties go to the lower byte value. Once the used bytes run out, the remaining slots hold 0.
    for (int pick = 0; pick < frequent_table_size; ++pick) {
        int best = 0;
        for (int value = 1; value < 256; ++value)
            if (counts[static_cast<size_t>(value)] > counts[static_cast<size_t>(best)]) best = value;
        table[pick] = static_cast<uint8_t>(best);
        counts[static_cast<size_t>(best)] = 0;
    }
    std::array<int, 256> code;
    code.fill(-1);
    // With 0 in several slots the last position wins; each of them stands for the same byte.
    for (int position = 0; position < frequent_table_size; ++position) code[table[position]] = position;

    std::vector<uint8_t>& out = result.bytes;
    out.reserve(total * 2 + 1024);
    const size_t count = strings.size();
    // Low byte first: 300 strings give 0x2C, 0x01.
    out.push_back(static_cast<uint8_t>(count & 0xFF));
    out.push_back(static_cast<uint8_t>((count >> 8) & 0xFF));
    out.insert(out.end(), table, table + frequent_table_size);

    NibbleWriter writer{out};
    auto put_single = [&](unsigned char c) {
        if (code[c] >= 0) {
            writer.put(code[c]);
        } else {
            writer.put(nibble_escape);
            writer.put_byte(c);
        }
    };
    for (const std::string& s : strings) {
        const size_t length = s.size();
        if (static_cast<int32_t>(length) > result.longest) result.longest = static_cast<int32_t>(length);
        // Strings follow one another without padding, so a length may start in the middle of a
        // byte.
        writer.put_byte(static_cast<int>(length & 0xFF));
        size_t i = 0;
        while (i < length) {
            const auto c = static_cast<unsigned char>(s[i]);
            const bool pair = i + 1 < length && static_cast<unsigned char>(s[i + 1]) == c;
            const bool triple = pair && i + 2 < length && static_cast<unsigned char>(s[i + 2]) == c;
            // A run takes three nibbles for a coded byte, so two singles are shorter; without a
            // code it takes five against six.
            if (pair && (code[c] < 0 || triple)) {
                // A run beyond the limit is cut here, and its rest is judged afresh in the next
                // round.
                size_t n = 1;
                while (n < longest_run && i + n < length && static_cast<unsigned char>(s[i + n]) == c) ++n;
                writer.put(nibble_run);
                writer.put(static_cast<int>(n - bytecode::packed_text::shortest_run));
                put_single(c);
                i += n;
            } else {
                put_single(c);
                ++i;
            }
        }
    }
    writer.put(0);  // completes a pending half byte; otherwise dropped
    return result;
}

}  // namespace qbx::output
