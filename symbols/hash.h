// A small chained hash table with string or integer keys and values. The compiler keeps one: the
// keyword table, which maps every reserved word to its token code.
#pragma once

#include <cstdint>

namespace qbx::hash {

// Datum types.
constexpr uint8_t borrowed_string = 1;  // the caller's pointer, not copied
constexpr uint8_t integer = 2;          // a 32-bit value copied from the caller's pointer
constexpr uint8_t owned_string = 4;     // a private copy, freed with its entry

// Table flags.
constexpr uint32_t case_insensitive = 1;
constexpr uint32_t duplicates = 2;  // an insert never looks for an existing key

// Bucket counts. Resizing never goes below minimum_resize_size; a resize check fires only once
// every threshold + 1 counted inserts or removals, the threshold being size / 16 but at least 16.
constexpr uint32_t default_size = 32;  // the bucket count for a size hint of 0
constexpr uint32_t minimum_resize_size = 32;
constexpr uint32_t minimum_ops_threshold = 16;

struct Datum {
    union {
        int32_t integer;
        char* string;
    } u;
    uint8_t type;
};

struct Entry {
    Entry* next;
    uint32_t full_hash;
    Datum key;
    Datum value;
};

struct Table {
    int (*compare)(const char*, const char*);  // 0 when the strings are equal
    // Hands back the unreduced hash and returns the bucket index, full_hash & (size - 1).
    uint32_t (*hash)(const char*, uint32_t& full_hash, uint32_t size);
    uint32_t flags;
    uint32_t size;      // buckets, a power of two
    uint32_t entries;
    int32_t used_buckets;
    uint32_t ops;       // inserts and removals since the resize check last fired
    Entry** tab;
};

// The text of the last integer value hash_get_str converted; the next call overwrites it.
constexpr int number_text_capacity = 12;  // "-2147483648" and its terminating zero
struct HashState {
    char number_text[number_text_capacity] = {};
};
extern HashState hash_state;

// Every operation takes the table last. Allocation failure is a fatal error (an assertion text
// naming h, h->tab, t or d->u.string); should the report return, the operation gives up cleanly.
// A missing table or key pointer gives the "nothing" result of each operation.
Table* hash_create(uint32_t flags, uint32_t size_hint);
// 1 on success, 0 if no entry could be made.
int hash_set(const void* value, uint8_t value_type, const void* key, uint8_t key_type, Table* table);
// 1 if an entry was removed, 0 if the key was absent.
int hash_remove(const void* key, uint8_t key_type, Table* table);
Entry* hash_find(const void* key, uint8_t key_type, const Table* table);
// hash_find of an owned-string key whose full hash the caller has computed with the table's own hash,
// as a reader that hashes a name while it reads it does. The key is read in whole 8-byte words up to
// the one holding its terminating zero, so its buffer must reach that far.
Entry* hash_find_hashed(const char* key, uint32_t full_hash, const Table* table);
// Both look the key up as an owned string. An integer value comes back unchanged, an owned-string
// value is converted; any other value, or an absent key, gives 0 and nullptr respectively.
int32_t hash_get_int(const char* key, const Table* table);
const char* hash_get_str(const char* key, const Table* table);
void hash_destroy(Table* table);

// The two string hashes (djb2: h = 5381, then h = h * 33 + c for each byte, wrapping in 32 bits).
constexpr uint32_t hash_seed = 5381;
inline uint32_t hash_step(uint32_t h, unsigned char c) { return h * 33 + c; }
uint32_t hash_exact(const char* key, uint32_t& full_hash, uint32_t size);
uint32_t hash_case_insensitive(const char* key, uint32_t& full_hash, uint32_t size);

}  // namespace qbx::hash
