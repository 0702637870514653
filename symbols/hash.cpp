// The hash module: chained buckets, a power of two of them, each entry keeping its unreduced hash
// so that a resize never rehashes and strings are compared only when their full hashes agree.
#include "symbols/hash.h"

#include <bit>
#include <charconv>
#include <cstdlib>
#include <cstring>

#include "diagnostics/diagnostics.h"
#include "symbols/upper_case.h"

namespace qbx::hash {

HashState hash_state;

namespace {

constexpr uint32_t largest_size = 0x80000000u;  // the largest power of two in 32 bits

// The standard assertion-failure message naming the failed allocation; fatal, so it normally
// does not return.
void allocation_failed(const char* expression) {
    diagnostics::report_without_position(347,
                                         diagnostics::format("Assertion failed: %s, file hash", {expression}));
}

inline unsigned char upper(unsigned char c) { return symbols::upper_case(c); }

int compare_exact(const char* a, const char* b) {
    return std::strcmp(a, b);
}

int compare_case_insensitive(const char* a, const char* b) {
    const auto* x = reinterpret_cast<const unsigned char*>(a);
    const auto* y = reinterpret_cast<const unsigned char*>(b);
    while (*x != 0 && upper(*x) == upper(*y)) {
        ++x;
        ++y;
    }
    return upper(*x) - upper(*y);
}

// Equality of an owned key with a key that may also be read in whole words: eight characters at a
// time, upper-cased together when `fold` is set. Only the bytes up to the owned key's terminating zero
// count; the lowest byte of a loaded word is its first character.
constexpr size_t word_size = sizeof(uint64_t);
static_assert(std::endian::native == std::endian::little, "words are loaded first character lowest");

// The counted bytes of two words agree once upper-cased. Out of line: mostly the letters are
// written as in the key, and the chain walk stays small without it.
[[gnu::noinline]] bool same_upper_cased(uint64_t a, uint64_t b, uint64_t counted) {
    return ((symbols::upper_case_word(a) ^ symbols::upper_case_word(b)) & counted) == 0;
}

bool same_in_words(const char* owned, const char* key, bool fold) {
    constexpr uint64_t ones = 0x0101010101010101u;
    for (;; owned += word_size, key += word_size) {
        uint64_t a, b;
        std::memcpy(&a, owned, word_size);
        std::memcpy(&b, key, word_size);
        // The top bit of every zero byte of a; the lowest one marks the first zero exactly, and the
        // mask keeps the bytes up to it.
        const uint64_t zeros = (a - ones) & ~a & (0x80 * ones);
        const uint64_t counted = zeros != 0 ? zeros ^ (zeros - 1) : ~uint64_t{0};
        if (((a ^ b) & counted) != 0 && (!fold || !same_upper_cased(a, b, counted))) return false;
        if (zeros != 0) return true;
    }
}

// Signed decimal text, as the integer keys are hashed and hash_get_str shows integer values.
void write_decimal(int32_t value, char (&text)[number_text_capacity]) {
    *std::to_chars(text, text + number_text_capacity - 1, value).ptr = 0;
}

// The integer that a decimal text denotes, read as atoi reads it (leading white space, an optional
// sign, digits up to the first non-digit) but wrapping in 32 bits instead of overflowing.
int32_t read_decimal(const char* text) {
    if (text == nullptr) return 0;
    while (*text == ' ' || (*text >= '\t' && *text <= '\r')) ++text;
    bool negative = false;
    if (*text == '+' || *text == '-') negative = *text++ == '-';
    uint32_t value = 0;
    for (; *text >= '0' && *text <= '9'; ++text) value = value * 10 + static_cast<uint32_t>(*text - '0');
    return static_cast<int32_t>(negative ? 0u - value : value);
}

// The bucket of a key of any datum type; the full hash is handed back. Integer keys are hashed as
// their decimal text with the exact hash in every table. A key of an unknown type cannot match any
// entry; it is hashed as the empty text so that its pointer is never read.
uint32_t key_bucket(const Table* h, const void* key, uint8_t key_type, uint32_t& full_hash) {
    if (key_type == integer) {
        char text[number_text_capacity];
        write_decimal(*static_cast<const int32_t*>(key), text);
        return hash_exact(text, full_hash, h->size);
    }
    if (key_type == borrowed_string || key_type == owned_string)
        return h->hash(static_cast<const char*>(key), full_hash, h->size);
    return hash_exact("", full_hash, h->size);
}

bool matches(const Table* h, const Entry* t, const void* key, uint8_t key_type, uint32_t full_hash) {
    if (t->key.type != key_type) return false;
    switch (key_type) {
        case borrowed_string:
        case owned_string:
            return t->full_hash == full_hash && h->compare(t->key.u.string, static_cast<const char*>(key)) == 0;
        case integer:
            return t->key.u.integer == *static_cast<const int32_t*>(key);
        default:
            return false;
    }
}

// The first entry of the chain that matches the key, and the entry before it (nullptr at the head).
Entry* find_in_chain(const Table* h, uint32_t bucket, const void* key, uint8_t key_type, uint32_t full_hash,
                     Entry*& predecessor) {
    predecessor = nullptr;
    for (Entry* t = h->tab[bucket]; t != nullptr; predecessor = t, t = t->next)
        if (matches(h, t, key, key_type, full_hash)) return t;
    return nullptr;
}

// Fills a datum from the caller's pointer: a borrowed string keeps the pointer, an integer is copied
// from where the pointer points, an owned string gets a fresh copy. False when the copy could not be
// allocated (after the fatal report). Other types store nothing but their type.
bool make_datum(Datum& d, const void* source, uint8_t type) {
    d.u.string = nullptr;
    d.type = type;
    if (type == borrowed_string) {
        d.u.string = const_cast<char*>(static_cast<const char*>(source));
    } else if (type == integer) {
        d.u.integer = source != nullptr ? *static_cast<const int32_t*>(source) : 0;
    } else if (type == owned_string && source != nullptr) {
        // The copy fills whole words, zeros after the text, for the word-wise comparison below.
        const size_t bytes = std::strlen(static_cast<const char*>(source)) + 1;
        const size_t words = (bytes + word_size - 1) / word_size;
        d.u.string = static_cast<char*>(std::malloc(words * word_size));
        if (d.u.string == nullptr) {
            allocation_failed("d->u.string");
            return false;
        }
        std::memcpy(d.u.string, source, bytes);
        std::memset(d.u.string + bytes, 0, words * word_size - bytes);
    }
    return true;
}

void free_datum(Datum& d) {
    if (d.type == owned_string) std::free(d.u.string);
    d.u.string = nullptr;
}

void free_entry(Entry* t) {
    free_datum(t->key);
    free_datum(t->value);
    std::free(t);
}

enum class Resize { grow, shrink };

// Runs after enough inserts or removals; re-links every entry into a bucket array of twice or half
// the size when the table has become too full or too empty.
void resize_check(Table* h, Resize form) {
    if (h->entries == 0 || h->used_buckets == 0) return;
    ++h->ops;
    uint32_t threshold = h->size / 16 > minimum_ops_threshold ? h->size / 16 : minimum_ops_threshold;
    if (h->ops <= threshold) return;
    h->ops = 0;

    uint32_t new_size;
    if (form == Resize::grow) {
        if (h->entries < h->size + h->size / 10) return;
        new_size = 2 * h->size;  // 0 past the largest size, which the next test refuses
    } else {
        if (h->entries > h->size - h->size / 10) return;
        new_size = h->size / 2;
    }
    if (new_size < minimum_resize_size || new_size == h->size) return;

    auto** tab = static_cast<Entry**>(std::calloc(new_size, sizeof(Entry*)));
    if (tab == nullptr) {
        allocation_failed("h->tab");
        return;
    }
    h->entries = 0;
    h->used_buckets = 0;
    for (uint32_t old_bucket = 0; old_bucket < h->size; ++old_bucket) {
        Entry* t = h->tab[old_bucket];
        while (t != nullptr) {
            Entry* next = t->next;
            uint32_t bucket = t->full_hash & (new_size - 1);
            if (tab[bucket] == nullptr) ++h->used_buckets;
            t->next = tab[bucket];
            tab[bucket] = t;
            ++h->entries;
            t = next;
        }
    }
    std::free(h->tab);
    h->tab = tab;
    h->size = new_size;
}

}  // namespace

uint32_t hash_exact(const char* key, uint32_t& full_hash, uint32_t size) {
    uint32_t h = hash_seed;
    for (const auto* c = reinterpret_cast<const unsigned char*>(key); *c != 0; ++c) h = hash_step(h, *c);
    full_hash = h;
    return h & (size - 1);
}

uint32_t hash_case_insensitive(const char* key, uint32_t& full_hash, uint32_t size) {
    uint32_t h = hash_seed;
    for (const auto* c = reinterpret_cast<const unsigned char*>(key); *c != 0; ++c) h = hash_step(h, upper(*c));
    full_hash = h;
    return h & (size - 1);
}

Table* hash_create(uint32_t flags, uint32_t size_hint) {
    uint32_t size = default_size;
    if (size_hint != 0) {
        size = 2;
        while (size < size_hint && size < largest_size) size <<= 1;
    }
    auto* h = static_cast<Table*>(std::calloc(1, sizeof(Table)));
    if (h == nullptr) {
        allocation_failed("h");
        return nullptr;
    }
    h->tab = static_cast<Entry**>(std::calloc(size, sizeof(Entry*)));
    if (h->tab == nullptr) {
        std::free(h);
        allocation_failed("h->tab");
        return nullptr;
    }
    h->flags = flags;
    h->size = size;
    if (flags & case_insensitive) {
        h->compare = compare_case_insensitive;
        h->hash = hash_case_insensitive;
    } else {
        h->compare = compare_exact;
        h->hash = hash_exact;
    }
    return h;
}

int hash_set(const void* value, uint8_t value_type, const void* key, uint8_t key_type, Table* table) {
    if (table == nullptr || key == nullptr) return 0;
    resize_check(table, Resize::grow);

    uint32_t full_hash = 0;
    uint32_t bucket = key_bucket(table, key, key_type, full_hash);
    Entry* t = nullptr;
    if (!(table->flags & duplicates)) {
        Entry* predecessor;
        t = find_in_chain(table, bucket, key, key_type, full_hash, predecessor);
    }

    // Everything that can fail is allocated before the table changes, so a failure (should the
    // fatal report return) leaves the table as it was.
    Entry* fresh = nullptr;
    if (t == nullptr) {
        fresh = static_cast<Entry*>(std::calloc(1, sizeof(Entry)));
        if (fresh == nullptr) {
            allocation_failed("t");
            return 0;
        }
    }
    Datum new_key, new_value;
    if (!make_datum(new_key, key, key_type)) {
        std::free(fresh);
        return 0;
    }
    if (!make_datum(new_value, value, value_type)) {
        free_datum(new_key);
        std::free(fresh);
        return 0;
    }

    if (t != nullptr) {
        // The same key: its entry is reused in place, keeping its place in the chain.
        free_datum(t->key);
        free_datum(t->value);
    } else {
        t = fresh;
        t->full_hash = full_hash;
        if (table->tab[bucket] == nullptr) ++table->used_buckets;
        t->next = table->tab[bucket];
        table->tab[bucket] = t;
        ++table->entries;
    }
    t->key = new_key;
    t->value = new_value;
    return 1;
}

int hash_remove(const void* key, uint8_t key_type, Table* table) {
    if (table == nullptr || key == nullptr) return 0;
    uint32_t full_hash = 0;
    uint32_t bucket = key_bucket(table, key, key_type, full_hash);
    Entry* predecessor;
    Entry* t = find_in_chain(table, bucket, key, key_type, full_hash, predecessor);
    if (t == nullptr) return 0;

    if (predecessor != nullptr) {
        predecessor->next = t->next;
    } else {
        table->tab[bucket] = t->next;
        if (t->next == nullptr) --table->used_buckets;
    }
    --table->entries;
    free_entry(t);
    resize_check(table, Resize::shrink);
    return 1;
}

Entry* hash_find(const void* key, uint8_t key_type, const Table* table) {
    if (table == nullptr || key == nullptr) return nullptr;
    uint32_t full_hash = 0;
    uint32_t bucket = key_bucket(table, key, key_type, full_hash);
    Entry* predecessor;
    return find_in_chain(table, bucket, key, key_type, full_hash, predecessor);
}

Entry* hash_find_hashed(const char* key, uint32_t full_hash, const Table* table) {
    if (table == nullptr || key == nullptr) return nullptr;
    const bool fold = (table->flags & case_insensitive) != 0;
    for (Entry* t = table->tab[full_hash & (table->size - 1)]; t != nullptr; t = t->next)
        if (t->full_hash == full_hash && t->key.type == owned_string && same_in_words(t->key.u.string, key, fold))
            return t;
    return nullptr;
}

int32_t hash_get_int(const char* key, const Table* table) {
    const Entry* t = hash_find(key, owned_string, table);
    if (t == nullptr) return 0;
    if (t->value.type == integer) return t->value.u.integer;
    if (t->value.type == owned_string) return read_decimal(t->value.u.string);
    return 0;
}

const char* hash_get_str(const char* key, const Table* table) {
    const Entry* t = hash_find(key, owned_string, table);
    if (t == nullptr) return nullptr;
    if (t->value.type == owned_string) return t->value.u.string;
    if (t->value.type == integer) {
        write_decimal(t->value.u.integer, hash_state.number_text);
        return hash_state.number_text;
    }
    return nullptr;
}

void hash_destroy(Table* table) {
    if (table == nullptr) return;
    for (uint32_t bucket = 0; bucket < table->size; ++bucket) {
        Entry* t = table->tab[bucket];
        while (t != nullptr) {
            Entry* next = t->next;
            free_entry(t);
            t = next;
        }
    }
    std::free(table->tab);
    std::free(table);
}

}  // namespace qbx::hash
