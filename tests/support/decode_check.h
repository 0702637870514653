// Every compiled file a test produces is read back by the decoder: it must decode without a
// complaint, and its blocks must cover the code section byte for byte, with no gap and no overlap.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <vector>

#include "inspect/decoder.h"

namespace qbx::test {

inline void expect_decodes(const std::vector<uint8_t>& file) {
    inspect::MacroFile m;
    inspect::DecodeError error;
    if (!inspect::decode(std::span<const uint8_t>(file), m, error)) {
        ADD_FAILURE() << "the decoder refuses the compiled file at offset " << error.offset << ": " << error.message;
        return;
    }
    uint32_t covered = 0;
    for (const inspect::Block& b : m.blocks) {
        EXPECT_EQ(b.offset, covered) << "a gap or an overlap before the block at " << b.offset;
        EXPECT_GT(b.length, 0u);
        uint32_t at = b.offset;
        for (const inspect::Instruction& in : b.instructions) {
            EXPECT_EQ(in.offset, at) << "instructions of the block at " << b.offset << " leave a gap";
            at += in.length;
        }
        if (b.kind == inspect::BlockKind::code) {
            EXPECT_EQ(at, b.offset + b.length);
        }
        covered = b.offset + b.length;
    }
    EXPECT_EQ(covered, m.code.size());
}

}  // namespace qbx::test
