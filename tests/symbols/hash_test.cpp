// The hash module: the djb2 hashes worked by hand, bucket counts, matching, in-place updates,
// duplicates, removal and the resize check with its ops threshold.
#include "symbols/hash.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace qbx::hash {
namespace {

// Lets unique_ptr free a table through hash_destroy, so a test that leaves early on a failed
// ASSERT still releases its table and entries. unique_ptr does not call its deleter for a null
// pointer.
struct Destroy {
    void operator()(Table* table) const { hash_destroy(table); }
};
using TablePtr = std::unique_ptr<Table, Destroy>;

// Uses EXPECT_NE because gtest's ASSERT macros need a function returning void. If creation fails,
// the failure is recorded and the test goes on with an empty pointer.
TablePtr make_table(uint32_t flags, uint32_t hint) {
    Table* table = hash_create(flags, hint);
    EXPECT_NE(table, nullptr);
    return TablePtr(table);
}

// Passes the address of its own parameter as the value, which works because the table copies an
// integer while it is being set. Returns what hash_set returns: 1 when the pair was stored.
int set_int(Table* table, const char* key, int32_t value) {
    return hash_set(&value, integer, key, owned_string, table);
}

// The keys of a chain from its head.
std::vector<std::string> chain(const Table* table, uint32_t bucket) {
    std::vector<std::string> keys;
    // Reads the string member of each key without looking at its type, so this suits tables that
    // hold string keys alone. The order shown matters to the callers: the head is the entry a
    // search meets first.
    for (const Entry* t = table->tab[bucket]; t != nullptr; t = t->next) keys.push_back(t->key.u.string);
    return keys;
}

// What the counters should say, counted from the buckets themselves.
void expect_counters_agree(const Table* table) {
    // The walk takes nothing from the table's own counters, so a count that drifted during a set,
    // a removal or a resize shows up here.
    uint32_t entries = 0;
    int32_t used = 0;
    for (uint32_t bucket = 0; bucket < table->size; ++bucket) {
        if (table->tab[bucket] != nullptr) ++used;
        for (const Entry* t = table->tab[bucket]; t != nullptr; t = t->next) {
            ++entries;
            // The size is a power of two, so size - 1 is a mask of the low bits. An entry left in
            // its old bucket after a resize would fail here, and searches for its key would walk
            // the wrong chain.
            EXPECT_EQ(t->full_hash & (table->size - 1), bucket) << "an entry sits in the bucket of its full hash";
        }
    }
    EXPECT_EQ(table->entries, entries);
    EXPECT_EQ(table->used_buckets, used);
}

std::string key_name(int i) {
    return "k" + std::to_string(i);
}

// Inserts the owned-string keys k<first> .. k<last - 1>, each with its number as the value.
void insert_keys(Table* table, int first, int last) {
    // A failed ASSERT returns from this helper and not from the calling test, which then carries
    // on with fewer keys than it expects. Every key counts as one set even if it already exists,
    // and the resize tests rely on that to move ops without adding entries.
    for (int i = first; i < last; ++i) ASSERT_EQ(set_int(table, key_name(i).c_str(), i), 1);
}

// ---- Hash functions ---------------------------------------------------------------------------

struct HashCase {
    const char* key;
    uint32_t exact;             // djb2 of the bytes
    uint32_t case_insensitive;  // djb2 of the bytes upper-cased
};

// Worked by hand: h = 5381, then h = h * 33 + c.
//   "a":  5381 * 33 + 97 ('a') = 177573 + 97 = 177670;  upper-cased: 177573 + 65 ('A') = 177638
//   "ab": 177670 * 33 + 98 = 5863110 + 98 = 5863208;    upper-cased: 177638 * 33 + 66 = 5862120
//   "12": 5381 * 33 + 49 = 177622; 177622 * 33 + 50 = 5861576 (digits have no case)
//   "-7": 5381 * 33 + 45 = 177618; 177618 * 33 + 55 = 5861449
//   "abcdefg" wraps in 32 bits: after "abc" h = 193485963;
//     d: 193485963 * 33 + 100 = 6385036879  = 2090069583 + 2^32
//     e: 2090069583 * 33 + 101 = 68972296340 = 252819604 + 16 * 2^32
//     f: 252819604 * 33 + 102 = 8343047034  = 4048079738 + 2^32
//     g: 4048079738 * 33 + 103 = 133586631457 = 442645281 + 31 * 2^32
const HashCase hash_cases[] = {
    {"", 5381, 5381},
    {"a", 177670, 177638},
    {"A", 177638, 177638},
    {"ab", 5863208, 5862120},
    {"AB", 5862120, 5862120},
    {"12", 5861576, 5861576},
    {"-7", 5861449, 5861449},
    {"abcdefg", 442645281, 773875265},
};

TEST(HashFunctions, ExactAndCaseInsensitiveDjb2OfWorkedKeys) {
    for (const HashCase& c : hash_cases) {
        uint32_t full = 0;
        // The return value is the bucket and the full hash comes back through the second argument.
        // For "a" in 32 buckets: 177670 = 5552 * 32 + 6, so bucket 6.
        EXPECT_EQ(hash_exact(c.key, full, 32), c.exact & 31) << c.key;
        EXPECT_EQ(full, c.exact) << c.key;
        // full still holds the exact hash here, so the next check would also fail if the function
        // went on from the old value instead of starting again at 5381.
        EXPECT_EQ(hash_case_insensitive(c.key, full, 32), c.case_insensitive & 31) << c.key;
        EXPECT_EQ(full, c.case_insensitive) << c.key;
    }
}

TEST(HashFunctions, BucketIsTheFullHashMaskedWithSizeMinusOne) {
    uint32_t full = 0;
    EXPECT_EQ(hash_exact("ab", full, 2), 0u);     // 5863208 is even
    EXPECT_EQ(hash_exact("-7", full, 2), 1u);     // 5861449 is odd
    EXPECT_EQ(hash_exact("ab", full, 32), 8u);    // 5863208 = 183225 * 32 + 8
    EXPECT_EQ(hash_exact("-7", full, 64), 9u);    // 5861449 = 91585 * 64 + 9
    EXPECT_EQ(hash_exact("", full, 1024), 261u);  // 5381 = 5 * 1024 + 261
}

TEST(HashFunctions, BytesAboveAsciiCountAsUnsigned) {
    uint32_t full = 0;
    // 0xE9 is 233 as an unsigned byte, giving 177573 + 233 = 177806. Taken as a signed char it
    // would be -23 and give 177550.
    hash_exact("\xE9", full, 32);
    EXPECT_EQ(full, 5381u * 33 + 0xE9);
    hash_case_insensitive("\xE9", full, 32);
    EXPECT_EQ(full, 5381u * 33 + 0xE9) << "only ASCII letters are upper-cased";
}

TEST(HashFunctions, IntegerKeysHashAsTheirSignedDecimalTextWithTheExactHash) {
    // Digits and the minus sign have no case, so both kinds of table must store the same full hash
    // for an integer key.
    for (uint32_t flags : {0u, case_insensitive}) {
        TablePtr table = make_table(flags, 0);
        // INT32_MIN is the edge case of the conversion to text: its magnitude, 2147483648, does
        // not fit in an int32_t, so it cannot simply be negated. Each key pairs with the text at
        // the same index below.
        const int32_t keys[] = {12, -7, 0, INT32_MIN, INT32_MAX};
        const char* texts[] = {"12", "-7", "0", "-2147483648", "2147483647"};
        for (int i = 0; i < 5; ++i) {
            int32_t one = 1;
            ASSERT_EQ(hash_set(&one, integer, &keys[i], integer, table.get()), 1);
            const Entry* t = hash_find(&keys[i], integer, table.get());
            ASSERT_NE(t, nullptr);
            uint32_t full = 0;
            // The size given here affects the returned bucket alone. The full hash is the same for
            // any size, so it can be compared with the stored one directly.
            hash_exact(texts[i], full, 32);
            EXPECT_EQ(t->full_hash, full) << texts[i];
            EXPECT_EQ(t->key.u.integer, keys[i]);
        }
    }
}

// ---- Creation ---------------------------------------------------------------------------------

TEST(HashCreate, BucketCountFromTheHint) {
    // Hint 0 selects the default of 32 buckets. Other hints are rounded up to a power of two, with
    // 2 as the smallest: 17 gives 32, while 16 is already a power and stays.
    const struct {
        uint32_t hint;
        uint32_t size;
    } cases[] = {{0, 32}, {1, 2}, {2, 2}, {3, 4}, {4, 4}, {5, 8}, {16, 16}, {17, 32}, {32, 32}, {33, 64},
                 {1000, 1024}};
    for (const auto& c : cases) {
        TablePtr table = make_table(0, c.hint);
        EXPECT_EQ(table->size, c.size) << "hint " << c.hint;
        // Empty buckets have to be null from the start, because a search follows whatever pointer
        // it finds at the head of the chain.
        for (uint32_t bucket = 0; bucket < table->size; ++bucket) EXPECT_EQ(table->tab[bucket], nullptr);
    }
}

TEST(HashCreate, FlagBitZeroSelectsTheCaseInsensitiveFunctions) {
    TablePtr exact = make_table(0, 0);
    EXPECT_EQ(exact->hash, &hash_exact);
    // compare follows the strcmp convention: zero means equal, anything else means different.
    EXPECT_NE(exact->compare("a", "A"), 0);
    // The duplicates flag is set as well, so a choice made by comparing the whole flags word with
    // case_insensitive, instead of testing the bit, would pick the wrong functions.
    TablePtr folded = make_table(case_insensitive | duplicates, 0);
    EXPECT_EQ(folded->hash, &hash_case_insensitive);
    EXPECT_EQ(folded->compare("a", "A"), 0);
    EXPECT_EQ(folded->flags, case_insensitive | duplicates);
    EXPECT_EQ(folded->entries, 0u);
    EXPECT_EQ(folded->used_buckets, 0);
    EXPECT_EQ(folded->ops, 0u);
}

// ---- Matching ---------------------------------------------------------------------------------

TEST(HashMatch, CaseInsensitiveTableFindsEveryLetterCaseOfAKey) {
    TablePtr table = make_table(case_insensitive, 0);
    ASSERT_EQ(set_int(table.get(), "Key", 1), 1);
    // Both spellings have the same upper-cased hash, so the entry can take the new spelling and
    // value and stay in its bucket.
    ASSERT_EQ(set_int(table.get(), "KEY", 2), 1);
    EXPECT_EQ(table->entries, 1u) << "KEY reached the entry of Key";
    EXPECT_EQ(hash_get_int("key", table.get()), 2);
    EXPECT_EQ(hash_get_int("kEy", table.get()), 2);
    EXPECT_STREQ(hash_find("KEY", owned_string, table.get())->key.u.string, "KEY") << "the key is stored anew";
}

TEST(HashMatch, ExactTableTreatsLetterCasesAsDifferentKeys) {
    TablePtr table = make_table(0, 0);
    ASSERT_EQ(set_int(table.get(), "Key", 1), 1);
    ASSERT_EQ(set_int(table.get(), "KEY", 2), 1);
    EXPECT_EQ(table->entries, 2u);
    EXPECT_EQ(hash_get_int("Key", table.get()), 1);
    EXPECT_EQ(hash_get_int("KEY", table.get()), 2);
    EXPECT_EQ(hash_find("key", owned_string, table.get()), nullptr);
}

TEST(HashMatch, IntegerKeyAndItsDecimalTextShareABucketButNeverMatch) {
    for (uint32_t flags : {0u, case_insensitive}) {
        TablePtr table = make_table(flags, 0);
        int32_t twelve = 12, one = 1, two = 2;
        ASSERT_EQ(hash_set(&one, integer, &twelve, integer, table.get()), 1);
        // Text and full hash are equal for the two keys, so the datum type is what keeps them
        // apart. Without that check this set would overwrite the integer entry and leave one entry
        // instead of two.
        ASSERT_EQ(hash_set(&two, integer, "12", owned_string, table.get()), 1);
        EXPECT_EQ(table->entries, 2u);
        EXPECT_EQ(table->used_buckets, 1) << "both in bucket 5861576 & 31 = 8";
        // 5861576 = 183174 * 32 + 8, so both entries hang in chain 8, and used_buckets counts that
        // chain once.
        int in_bucket_8 = 0;
        for (const Entry* t = table->tab[8]; t != nullptr; t = t->next) ++in_bucket_8;
        EXPECT_EQ(in_bucket_8, 2);
        const Entry* by_integer = hash_find(&twelve, integer, table.get());
        const Entry* by_text = hash_find("12", owned_string, table.get());
        ASSERT_NE(by_integer, nullptr);
        ASSERT_NE(by_text, nullptr);
        EXPECT_NE(by_integer, by_text);
        EXPECT_EQ(by_integer->value.u.integer, 1);
        EXPECT_EQ(by_text->value.u.integer, 2);
        EXPECT_EQ(by_integer->full_hash, by_text->full_hash);
    }
}

TEST(HashMatch, BorrowedStringNeverMatchesAnOwnedStringWithTheSameText) {
    TablePtr table = make_table(0, 0);
    // The table keeps this pointer, so the array must outlive the table. Static storage ensures
    // that even though table, declared first, is destroyed after the other locals.
    static const char name[] = "name";
    int32_t one = 1, two = 2;
    ASSERT_EQ(hash_set(&one, integer, name, borrowed_string, table.get()), 1);
    // The hash of both keys is the same and the search reaches the borrowed entry, but the datum
    // types differ.
    EXPECT_EQ(hash_find("name", owned_string, table.get()), nullptr);
    EXPECT_EQ(hash_get_int("name", table.get()), 0) << "hash_get_int looks up an owned string";
    ASSERT_EQ(hash_set(&two, integer, "name", owned_string, table.get()), 1);
    EXPECT_EQ(table->entries, 2u);
    const Entry* borrowed = hash_find(name, borrowed_string, table.get());
    ASSERT_NE(borrowed, nullptr);
    EXPECT_EQ(borrowed->key.u.string, name) << "a borrowed key keeps the caller's pointer";
    EXPECT_EQ(borrowed->value.u.integer, 1);
    const Entry* owned = hash_find("name", owned_string, table.get());
    ASSERT_NE(owned, nullptr);
    EXPECT_NE(owned->key.u.string, name);
    EXPECT_EQ(owned->value.u.integer, 2);
}

TEST(HashMatch, StringsAreComparedOnlyWhenFullHashesAgree) {
    TablePtr table = make_table(0, 0);
    ASSERT_EQ(set_int(table.get(), "ab", 1), 1);
    Entry* t = hash_find("ab", owned_string, table.get());
    ASSERT_NE(t, nullptr);
    // 5863208 leaves 40 when divided by 64, so bit 5 is set. Flipping it gives 5863176, which
    // still ends in bucket 8 under the mask 31. The search therefore visits the entry and has to
    // reject it on the full hash, although the text is equal.
    t->full_hash ^= 32;  // still bucket 8 of 32, but no longer the full hash of "ab"
    EXPECT_EQ(hash_find("ab", owned_string, table.get()), nullptr);
    // A second flip restores the original hash, which shows that the entry itself was intact all
    // along.
    t->full_hash ^= 32;
    EXPECT_EQ(hash_find("ab", owned_string, table.get()), t);
}

TEST(HashMatch, AnEntryOfAnUnknownTypeNeverMatches) {
    TablePtr table = make_table(0, 0);
    int32_t one = 1;
    // Type 3 is none of the known datum types. The entry is stored, but since it matches nothing
    // it can be neither replaced nor removed by key, and it stays until the table is destroyed.
    ASSERT_EQ(hash_set(&one, integer, "x", 3, table.get()), 1);
    ASSERT_EQ(hash_set(&one, integer, "x", 3, table.get()), 1);
    EXPECT_EQ(table->entries, 2u) << "the second insert found no entry to reuse";
    EXPECT_EQ(hash_find("x", 3, table.get()), nullptr);
    EXPECT_EQ(hash_remove("x", 3, table.get()), 0);
}

TEST(HashMatch, MissingTableOrKeyGivesNothing) {
    int32_t one = 1;
    EXPECT_EQ(hash_find("x", owned_string, nullptr), nullptr);
    EXPECT_EQ(hash_get_int("x", nullptr), 0);
    EXPECT_EQ(hash_get_str("x", nullptr), nullptr);
    EXPECT_EQ(hash_set(&one, integer, "x", owned_string, nullptr), 0);
    EXPECT_EQ(hash_remove("x", owned_string, nullptr), 0);
    // Called directly because unique_ptr skips its deleter for null, so no other test passes a
    // null table to hash_destroy.
    hash_destroy(nullptr);
    TablePtr table = make_table(0, 0);
    // A null key is refused before anything is linked in, as the entry count of 0 confirms at the
    // end.
    EXPECT_EQ(hash_set(&one, integer, nullptr, owned_string, table.get()), 0);
    EXPECT_EQ(hash_find(nullptr, owned_string, table.get()), nullptr);
    EXPECT_EQ(table->entries, 0u);
}

// ---- Finding with the caller's hash ---------------------------------------------------------------

// A probe key as the lexer hands it over: in a buffer that may be read in whole words, with
// left-overs of a longer earlier text after its terminating zero.
struct Probe {
    // A key and its terminating zero must fit in these 80 bytes, since the constructor does not
    // check the length. The longest key built here has 20 characters.
    char text[80];
    explicit Probe(const std::string& key) {
        // The filler makes the bytes after the key's zero differ from zero. With a cleared buffer,
        // a comparison that wrongly included those bytes could still succeed and the tests would
        // not notice.
        std::memset(text, 'Q', sizeof text);
        std::memcpy(text, key.c_str(), key.size() + 1);
    }
};

// Goes through the table's own hash function, so the result is folded exactly when the table
// folds. The bucket it returns is dropped because hash_find_hashed is given the full hash.
uint32_t full_hash_of(const Table* table, const char* key) {
    uint32_t full = 0;
    table->hash(key, full, table->size);
    return full;
}

TEST(HashFindHashed, FindsOwnedKeysOfEveryLengthInEveryLetterCase) {
    TablePtr table = make_table(case_insensitive, 0);
    std::vector<std::string> keys;
    // Lengths 1 to 20 cover keys shorter than an eight-byte word, exactly one and two words long,
    // and those that spill into the next word.
    for (size_t length = 1; length <= 20; ++length) {
        std::string key;
        // The first letter depends on the length alone, so the 20 keys all differ. Length 3 gives
        // offsets 3, 10 and 17, which is "dkr".
        for (size_t i = 0; i < length; ++i) key += static_cast<char>('a' + (i * 7 + length) % 26);
        keys.push_back(key);
        ASSERT_EQ(set_int(table.get(), key.c_str(), static_cast<int32_t>(length)), 1);
    }
    for (const std::string& key : keys) {
        std::string shouted = key;
        // This plain shift is enough because the keys hold nothing but the letters a to z.
        for (char& c : shouted) c = static_cast<char>(c - 'a' + 'A');
        for (const std::string& form : {key, shouted}) {
            const Probe probe(form);
            const Entry* found = hash_find_hashed(probe.text, full_hash_of(table.get(), probe.text), table.get());
            ASSERT_NE(found, nullptr) << form;
            // hash_find serves as the reference: both ways of searching must return the very same
            // entry, not just one with an equal value.
            EXPECT_EQ(found, hash_find(key.c_str(), owned_string, table.get())) << form;
        }
    }
}

// Only the characters up to the key's terminating zero count, a whole word at a time: a prefix, an
// extension and a text that differs in its last character of a word are other keys.
TEST(HashFindHashed, PrefixesExtensionsAndNearMissesAreOtherKeys) {
    for (uint32_t flags : {0u, case_insensitive}) {
        TablePtr table = make_table(flags, 0);
        ASSERT_EQ(set_int(table.get(), "endwhile", 1), 1);        // exactly one word and its zero
        ASSERT_EQ(set_int(table.get(), "otherwise", 2), 1);       // past the first word
        ASSERT_EQ(set_int(table.get(), "abcdefghijklmnop", 3), 1);  // two words and a zero
        // The list aims at word boundaries. "endwhil" ends inside the first word, "endwhileQ"
        // equals "endwhile" for a full word and differs where the zero should be, and
        // "abcdefghijklmnoQ" differs in the last byte of the second word. The Q endings also equal
        // the filler of the probe buffer.
        for (const char* other : {"endwhil", "endwhileQ", "endwhilf", "otherwis", "otherwisee", "otherwisf",
                                  "abcdefghijklmnoQ", "abcdefghijklmno", "abcdefghijklmnopQ", "", "e"}) {
            const Probe probe(other);
            // Searched under the hash of a key, so that the comparison itself has to tell them apart.
            for (const char* key : {"endwhile", "otherwise", "abcdefghijklmnop"})
                EXPECT_EQ(hash_find_hashed(probe.text, full_hash_of(table.get(), key), table.get()), nullptr)
                    << other << " under the hash of " << key;
        }
        // Here the probe's own hash is used: the case-insensitive table folds it to that of
        // "endwhile" and finds the key, while in the exact table both hash and text differ.
        const Probe mixed("EndWhile");
        EXPECT_EQ(hash_find_hashed(mixed.text, full_hash_of(table.get(), mixed.text), table.get()) != nullptr,
                  flags == case_insensitive);
        // Its last byte, 0xE9, is outside ASCII and is not folded. In the exact table its hash is
        // 132 above that of "otherwise" (233 - 101), in the other one 164 above (233 - 69).
        const Probe byte_above("otherwis\xE9");
        EXPECT_EQ(hash_find_hashed(byte_above.text, full_hash_of(table.get(), byte_above.text), table.get()), nullptr);
    }
}

// It looks up an owned string: an integer or borrowed key of the same text is never found.
TEST(HashFindHashed, FindsOnlyOwnedStringKeys) {
    TablePtr table = make_table(case_insensitive, 0);
    static const char borrowed[] = "word";
    int32_t one = 1, twelve = 12;
    ASSERT_EQ(hash_set(&one, integer, borrowed, borrowed_string, table.get()), 1);
    ASSERT_EQ(hash_set(&one, integer, &twelve, integer, table.get()), 1);
    // "WORD" folds to the same hash and text as the borrowed key "word", so the datum type is the
    // one thing left to reject it.
    const Probe word("WORD"), number("12");
    EXPECT_EQ(hash_find_hashed(word.text, full_hash_of(table.get(), word.text), table.get()), nullptr);
    uint32_t full = 0;
    // Integer keys are stored under the exact hash of their decimal text, so this probe reaches
    // the entry of twelve and must be turned down for its type.
    hash_exact("12", full, table->size);
    EXPECT_EQ(hash_find_hashed(number.text, full, table.get()), nullptr);
    EXPECT_EQ(hash_find_hashed(word.text, 0, nullptr), nullptr);
    EXPECT_EQ(hash_find_hashed(nullptr, 0, table.get()), nullptr);
}

// ---- Setting ----------------------------------------------------------------------------------

TEST(HashSet, SettingAnExistingKeyReplacesItsValueInPlace) {
    // Two buckets: "a" (177670) and "c" (177672) are even, bucket 0; "b" (177671) is bucket 1.
    TablePtr table = make_table(0, 2);
    // The order of the sets fixes the chains: "a" goes into bucket 0 first, then "c" is put in
    // front of it.
    ASSERT_EQ(set_int(table.get(), "a", 1), 1);
    ASSERT_EQ(set_int(table.get(), "b", 2), 1);
    ASSERT_EQ(set_int(table.get(), "c", 3), 1);
    EXPECT_EQ(chain(table.get(), 0), (std::vector<std::string>{"c", "a"})) << "new entries go to the head";
    EXPECT_EQ(chain(table.get(), 1), (std::vector<std::string>{"b"}));
    const Entry* a = hash_find("a", owned_string, table.get());

    // The value changes from an integer to a string while the entry stays put, so its value type
    // has to change together with the value. Otherwise hash_get_str would read the new value as a
    // number.
    ASSERT_EQ(hash_set("forty", owned_string, "a", owned_string, table.get()), 1);
    EXPECT_EQ(table->entries, 3u);
    EXPECT_EQ(table->used_buckets, 2);
    EXPECT_EQ(hash_find("a", owned_string, table.get()), a) << "the same entry";
    EXPECT_EQ(chain(table.get(), 0), (std::vector<std::string>{"c", "a"})) << "at the same place in its chain";
    EXPECT_STREQ(hash_get_str("a", table.get()), "forty");
    EXPECT_EQ(a->value.type, owned_string);
}

TEST(HashSet, ValuesOfEachDatumType) {
    TablePtr table = make_table(0, 0);
    static const char borrowed[] = "borrowed";
    char owned[] = "owned";
    int32_t number = -15;
    ASSERT_EQ(hash_set(borrowed, borrowed_string, "b", owned_string, table.get()), 1);
    ASSERT_EQ(hash_set(owned, owned_string, "o", owned_string, table.get()), 1);
    ASSERT_EQ(hash_set(&number, integer, "i", owned_string, table.get()), 1);
    // Both sources are changed after the sets. The table must still show the old contents, which
    // proves that owned strings and integers were copied.
    owned[0] = 'X';
    number = 99;
    // EXPECT_EQ on two char pointers compares addresses, so this checks that the borrowed value is
    // the caller's own array and not a copy with equal text.
    EXPECT_EQ(hash_find("b", owned_string, table.get())->value.u.string, borrowed);
    EXPECT_STREQ(hash_find("o", owned_string, table.get())->value.u.string, "owned") << "a private copy";
    EXPECT_EQ(hash_find("i", owned_string, table.get())->value.u.integer, -15) << "copied when set";
}

TEST(HashSet, WithDuplicatesTheSameKeyTwiceGivesTwoEntriesAndTheLastIsFound) {
    TablePtr table = make_table(duplicates, 0);
    ASSERT_EQ(set_int(table.get(), "x", 1), 1);
    // With the duplicates flag a set does not look for an entry to reuse. The new one goes to the
    // head of the same chain and hides the older one until it is removed.
    ASSERT_EQ(set_int(table.get(), "x", 2), 1);
    EXPECT_EQ(table->entries, 2u);
    EXPECT_EQ(table->used_buckets, 1);
    EXPECT_EQ(hash_get_int("x", table.get()), 2);
    ASSERT_EQ(hash_remove("x", owned_string, table.get()), 1) << "removes the one found: the last set";
    EXPECT_EQ(hash_get_int("x", table.get()), 1);
    ASSERT_EQ(hash_remove("x", owned_string, table.get()), 1);
    EXPECT_EQ(hash_find("x", owned_string, table.get()), nullptr);
    EXPECT_EQ(table->entries, 0u);
    EXPECT_EQ(table->used_buckets, 0);
}

// ---- Getting ----------------------------------------------------------------------------------

TEST(HashGet, IntAndStringViewsOfEachValueType) {
    TablePtr table = make_table(case_insensitive, 0);
    int32_t number = -15, other = 2147483647;
    ASSERT_EQ(hash_set(&number, integer, "n", owned_string, table.get()), 1);
    ASSERT_EQ(hash_set(&other, integer, "m", owned_string, table.get()), 1);
    ASSERT_EQ(hash_set("-42", owned_string, "s", owned_string, table.get()), 1);
    // The leading blank is skipped, the digits give 123 and the conversion stops at the letter a.
    ASSERT_EQ(hash_set(" 123abc", owned_string, "t", owned_string, table.get()), 1);
    ASSERT_EQ(hash_set("7", borrowed_string, "b", owned_string, table.get()), 1);

    EXPECT_EQ(hash_get_int("N", table.get()), -15);
    EXPECT_EQ(hash_get_int("s", table.get()), -42);
    EXPECT_EQ(hash_get_int("t", table.get()), 123) << "the decimal text up to the first non-digit";
    // The text "7" is not converted: hash_get_int handles integer and owned-string values, and a
    // borrowed one looks the same to the caller as an absent key.
    EXPECT_EQ(hash_get_int("b", table.get()), 0) << "a borrowed-string value gives 0";
    EXPECT_EQ(hash_get_int("absent", table.get()), 0);

    const char* n = hash_get_str("n", table.get());
    EXPECT_STREQ(n, "-15");
    EXPECT_EQ(n, hash_state.number_text) << "integers are converted into the state's buffer";
    // This second conversion reuses the buffer that n points to. A caller who needs the text
    // beyond the next integer conversion has to copy it first.
    const char* m = hash_get_str("m", table.get());
    EXPECT_EQ(m, n);
    EXPECT_STREQ(n, "2147483647") << "the next call overwrites the buffer";
    EXPECT_STREQ(hash_get_str("S", table.get()), "-42");
    EXPECT_EQ(hash_get_str("b", table.get()), nullptr) << "a borrowed-string value gives none";
    EXPECT_EQ(hash_get_str("absent", table.get()), nullptr);
}

// ---- Removing ---------------------------------------------------------------------------------

TEST(HashRemove, UnlinksAndCountsUsedBucketsOnlyWhenTheChainEmpties) {
    // Two buckets: chain 0 is c -> a, chain 1 is b (hashes as in SettingAnExistingKey...).
    TablePtr table = make_table(0, 2);
    ASSERT_EQ(set_int(table.get(), "a", 1), 1);
    ASSERT_EQ(set_int(table.get(), "b", 2), 1);
    ASSERT_EQ(set_int(table.get(), "c", 3), 1);
    EXPECT_EQ(table->used_buckets, 2);

    EXPECT_EQ(hash_remove("z", owned_string, table.get()), 0) << "absent";
    EXPECT_EQ(hash_remove("a", borrowed_string, table.get()), 0) << "another datum type";
    EXPECT_EQ(table->entries, 3u);

    // "a" is reached through "c", so removing it must clear the link held by "c" and leave the
    // bucket's head alone. The bucket still has an entry, so used_buckets stays at 2.
    EXPECT_EQ(hash_remove("a", owned_string, table.get()), 1) << "the tail of chain 0";
    EXPECT_EQ(chain(table.get(), 0), (std::vector<std::string>{"c"}));
    EXPECT_EQ(table->used_buckets, 2);
    EXPECT_EQ(table->entries, 2u);

    // Setting "a" again puts it at the head this time, so the next removal has to move the
    // bucket's head on to "c".
    ASSERT_EQ(set_int(table.get(), "a", 1), 1);  // chain 0: a -> c
    EXPECT_EQ(hash_remove("a", owned_string, table.get()), 1) << "the head, with a successor";
    EXPECT_EQ(chain(table.get(), 0), (std::vector<std::string>{"c"}));
    EXPECT_EQ(table->used_buckets, 2);

    EXPECT_EQ(hash_remove("c", owned_string, table.get()), 1) << "the head and only entry";
    // The head must become null when the last entry goes, because an empty bucket is recognised by
    // that, and used_buckets drops at this moment.
    EXPECT_EQ(table->tab[0], nullptr);
    EXPECT_EQ(table->used_buckets, 1);
    EXPECT_EQ(hash_remove("b", owned_string, table.get()), 1);
    EXPECT_EQ(table->used_buckets, 0);
    EXPECT_EQ(table->entries, 0u);
    EXPECT_EQ(hash_remove("b", owned_string, table.get()), 0);
}

TEST(HashRemove, IntegerAndBorrowedKeys) {
    TablePtr table = make_table(0, 0);
    static const char name[] = "name";
    int32_t key = -7, one = 1;
    ASSERT_EQ(hash_set(&one, integer, &key, integer, table.get()), 1);
    ASSERT_EQ(hash_set(&one, integer, name, borrowed_string, table.get()), 1);
    int32_t other = 7;
    // 7 and -7 differ in their text and hence in their hash, so the sign counts as part of the
    // key.
    EXPECT_EQ(hash_remove(&other, integer, table.get()), 0);
    EXPECT_EQ(hash_remove(&key, integer, table.get()), 1);
    EXPECT_EQ(hash_remove("name", owned_string, table.get()), 0);
    // Borrowed keys are stored by pointer but matched by text, so a caller does not need the
    // original pointer to remove one.
    EXPECT_EQ(hash_remove("name", borrowed_string, table.get()), 1) << "same text, another pointer";
    EXPECT_EQ(table->entries, 0u);
}

// ---- Resize check -----------------------------------------------------------------------------

TEST(HashResize, SeventeenthCountedInsertIsTheFirstThatCanTriggerTheCheck) {
    TablePtr table = make_table(0, 0);  // 32 buckets: threshold max(32 / 16, 16) = 16
    insert_keys(table.get(), 0, 1);
    EXPECT_EQ(table->ops, 0u) << "the first insert finds the table empty and is not counted";
    // Sixteen sets, k1 to k16, each find a filled table and raise ops by one.
    insert_keys(table.get(), 1, 17);
    EXPECT_EQ(table->ops, 16u) << "16 counted inserts: ops 16 is not above the threshold";
    // This set brings ops to 17, above 16, so the check runs and ops restarts at 0. It runs before
    // the new key is added and so sees 17 entries.
    insert_keys(table.get(), 17, 18);
    EXPECT_EQ(table->ops, 0u) << "the 17th counted insert fired the check";
    EXPECT_EQ(table->size, 32u) << "17 entries are below 32 + 3";
    expect_counters_agree(table.get());
}

TEST(HashResize, ThresholdIsASixteenthOfTheSizeWhenThatExceedsSixteen) {
    TablePtr table = make_table(0, 512);  // threshold 512 / 16 = 32
    insert_keys(table.get(), 0, 33);
    EXPECT_EQ(table->ops, 32u);
    insert_keys(table.get(), 33, 34);
    EXPECT_EQ(table->ops, 0u);
    // The check sees 33 entries in 512 buckets, very few, and still keeps the size: setting a key
    // does not shrink a table.
    EXPECT_EQ(table->size, 512u);
}

TEST(HashResize, ThirtyFiveEntriesInThirtyTwoBucketsDoubleAtTheCheck) {
    TablePtr table = make_table(0, 0);
    // Inserts 1..35: the check fires at insert 18 (17 entries) and insert 35 (34 entries); neither grows.
    insert_keys(table.get(), 0, 35);
    EXPECT_EQ(table->entries, 35u);
    EXPECT_EQ(table->ops, 0u);
    EXPECT_EQ(table->size, 32u);
    // Setting existing keys counts too but adds no entry: 16 sets bring ops to 16.
    insert_keys(table.get(), 0, 16);
    EXPECT_EQ(table->ops, 16u);
    EXPECT_EQ(table->size, 32u);

    // Snapshot the walk that the resize makes: buckets from 0 upward, each chain from its head.
    std::vector<const Entry*> walk;
    // The snapshot holds pointers to the entries themselves. Comparing these later shows that the
    // resize relinks existing entries instead of making new ones.
    for (uint32_t bucket = 0; bucket < 32; ++bucket)
        for (const Entry* t = table->tab[bucket]; t != nullptr; t = t->next) walk.push_back(t);
    // Each entry goes to the head of its new bucket, so a new chain lists its entries in reverse walk order.
    std::vector<std::vector<const Entry*>> expected(64);
    for (const Entry* t : walk) {
        // With 64 buckets the mask takes one more bit, so entries of old bucket b go to b or b +
        // 32.
        auto& c = expected[t->full_hash & 63];
        c.insert(c.begin(), t);
    }

    // Setting the existing key k16 leaves the count at 35, and 32 / 10 is 3 in integer division,
    // so 35 just reaches the limit. Using an existing key also keeps the snapshot complete, as no
    // new entry joins a chain.
    insert_keys(table.get(), 16, 17);  // the 17th counted set: 35 >= 32 + 32 / 10
    EXPECT_EQ(table->size, 64u);
    EXPECT_EQ(table->ops, 0u);
    EXPECT_EQ(table->entries, 35u);
    expect_counters_agree(table.get());
    for (uint32_t bucket = 0; bucket < 64; ++bucket) {
        std::vector<const Entry*> actual;
        for (const Entry* t = table->tab[bucket]; t != nullptr; t = t->next) actual.push_back(t);
        // Comparing whole vectors checks the order as well as the membership. Order matters
        // because with duplicates the entry nearest the head is the one found.
        EXPECT_EQ(actual, expected[bucket]) << "bucket " << bucket;
    }
    for (int i = 0; i < 35; ++i) EXPECT_EQ(hash_get_int(key_name(i).c_str(), table.get()), i);
}

TEST(HashResize, ThirtyFourEntriesInThirtyTwoBucketsDoNotGrow) {
    TablePtr table = make_table(0, 0);
    // Inserts 1..34: the check fires at insert 18; inserts 19..34 bring ops to 16.
    insert_keys(table.get(), 0, 34);
    EXPECT_EQ(table->ops, 16u);
    // k0 exists already, so the check sees exactly 34 entries, one short of the limit of 32 + 3.
    insert_keys(table.get(), 0, 1);  // the 17th counted set: 34 < 35
    EXPECT_EQ(table->ops, 0u);
    EXPECT_EQ(table->size, 32u);
    EXPECT_EQ(table->entries, 34u);
    expect_counters_agree(table.get());
}

TEST(HashResize, TablesBelowThirtyTwoBucketsNeverGrowPastTheFloorRule) {
    TablePtr tiny = make_table(0, 2);  // doubling gives 4, below 32: refused
    // The check runs again and again during these 200 sets and is refused each time, so the chains
    // just grow longer, to about 100 entries for each bucket.
    insert_keys(tiny.get(), 0, 200);
    EXPECT_EQ(tiny->size, 2u);
    expect_counters_agree(tiny.get());

    TablePtr sixteen = make_table(0, 16);  // doubling gives 32: allowed once entries >= 16 + 1
    insert_keys(sixteen.get(), 0, 18);     // the check fires at insert 18 with 17 entries
    EXPECT_EQ(sixteen->size, 32u);
    // The set of the 18th key itself triggers the doubling, so its bucket must be taken with the
    // new size. With the old mask of 15 it could land in the wrong chain, which this call would
    // report.
    expect_counters_agree(sixteen.get());
}

TEST(HashResize, RemovingNeverTakesATableBelowThirtyTwoBuckets) {
    TablePtr table = make_table(0, 64);
    insert_keys(table.get(), 0, 40);  // checks fire at inserts 18 and 35 (no growth: 34 < 64 + 6)
    // The check at insert 35 set ops to 0, and inserts 36 to 40 count up to 5.
    EXPECT_EQ(table->ops, 5u);
    EXPECT_EQ(table->size, 64u);
    // Removal i (1-based) brings ops to 5 + i; removal 12 fires with 28 entries, 28 <= 64 - 6: halve.
    for (int i = 0; i < 11; ++i) ASSERT_EQ(hash_remove(key_name(i).c_str(), owned_string, table.get()), 1);
    // After 11 removals ops is 16, which is not yet above the threshold, so nothing has been
    // checked so far.
    EXPECT_EQ(table->size, 64u);
    // Unlike a set, a removal is checked after its entry is gone: 40 - 12 = 28 entries are counted
    // here.
    ASSERT_EQ(hash_remove(key_name(11).c_str(), owned_string, table.get()), 1);
    EXPECT_EQ(table->size, 32u);
    EXPECT_EQ(table->ops, 0u);
    expect_counters_agree(table.get());
    // 28 entries left; every further check would halve again, to 16, which is refused.
    for (int i = 12; i < 40; ++i) {
        ASSERT_EQ(hash_remove(key_name(i).c_str(), owned_string, table.get()), 1);
        // Checked after each removal, so a shrink at any step would be caught. The one further
        // check comes at removal 29, with 11 entries left; halving is refused, but ops still
        // restarts at 0.
        EXPECT_EQ(table->size, 32u);
        expect_counters_agree(table.get());
    }
    EXPECT_EQ(table->entries, 0u);
    EXPECT_EQ(table->ops, 10u) << "removals 13..39 count (27 = 17 + 10); the last finds the table empty";
}

TEST(HashResize, SmallTablesNeverShrink) {
    TablePtr table = make_table(0, 16);
    // The first insert is not counted, so ops stands at 15 afterwards and no check has run yet.
    insert_keys(table.get(), 0, 16);
    // The second removal brings ops to 17 and runs the check with 14 entries. That is within 16 -
    // 1, but halving would give 8 buckets, below the floor of 32, so the size stays.
    for (int i = 0; i < 16; ++i) ASSERT_EQ(hash_remove(key_name(i).c_str(), owned_string, table.get()), 1);
    EXPECT_EQ(table->size, 16u);
}

}  // namespace
}  // namespace qbx::hash
