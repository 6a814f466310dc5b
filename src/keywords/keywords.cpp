/*
 * Recognizes the assembler's reserved words and gives an Assembler context its starting tables.
 * The first keyword lookup builds a hash from keyword_table, and later lookups share it.
 * find_keyword brings the current token into the same six-byte, upper-case, blank-padded form as
 * the table's names, so comparing one number decides a match. initialise_tables empties the symbol
 * and name storage before it enters and detaches the default module's symbol, an order it depends
 * on. The constant arrays between them hold operator ranks and value limits.
 */
#include "keywords/keywords.h"

#include <bit>
#include <cstring>

#include "assembler.h"
#include "scanner/scanner.h"
#include "scanner/token.h"
#include "source/source_files.h"
#include "symbols/symbols.h"

namespace tms7 {

// Sorted by name as unsigned bytes (blank padding sorts before every letter),
// which the binary search relies on.
// Constant-initialized, so tables built from it during static initialization
// (the simulator's opcode map) see it complete.
constinit const std::array<Keyword, KEYWORD_COUNT> keyword_table = {{
    {".AND. ", TK_AND, 0, 0},  // 0
    {".DATE.", TK_DATE, 0, 0},  // 1
    {".EQ.  ", TK_EQ, 0, 0},  // 2
    {".GE.  ", TK_GE, 0, 0},  // 3
    {".GT.  ", TK_GT, 0, 0},  // 4
    {".HIGH.", TK_HIGH, 0, 0},  // 5
    {".HWRD.", TK_HWRD, 0, 0},  // 6
    {".LE.  ", TK_LE, 0, 0},  // 7
    {".LOW. ", TK_LOW, 0, 0},  // 8
    {".LT.  ", TK_LT, 0, 0},  // 9
    {".LWRD.", TK_LWRD, 0, 0},  // 10
    {".MOD. ", TK_MOD, 0, 0},  // 11
    {".NE.  ", TK_NE, 0, 0},  // 12
    {".NOT. ", TK_NOT, 0, 0},  // 13
    {".OR.  ", TK_OR, 0, 0},  // 14
    {".P    ", TK_EOL, 0, 0},  // 15
    {".R    ", TK_EOL, 0, 0},  // 16
    {".SFB. ", TK_SFB, 0, 0},  // 17
    {".SFE. ", TK_SFE, 0, 0},  // 18
    {".SHL. ", TK_SHL, 0, 0},  // 19
    {".SHR. ", TK_SHR, 0, 0},  // 20
    {".UGT. ", TK_UGT, 0, 0},  // 21
    {".ULT. ", TK_ULT, 0, 0},  // 22
    {".XOR. ", TK_XOR, 0, 0},  // 23
    {"ADC   ", 0x19, 13, KC_DUAL},  // 24
    {"ADD   ", 0x18, 13, KC_DUAL},  // 25
    {"AND   ", 0x13, 13, KC_DUAL},  // 26
    {"ANDP  ", 0x81, 14, KC_PERIPHERAL},  // 27
    {"ASEG  ", 0x00, 0, KC_ASEG},  // 28
    {"BES   ", 0x00, 2, KC_BES},  // 29
    {"BR    ", 0x8C, 19, KC_EXTENDED},  // 30
    {"BSS   ", 0x00, 2, KC_BSS},  // 31
    {"BTJO  ", 0x16, 11, KC_DUAL},  // 32
    {"BTJOP ", 0x84, 12, KC_PERIPHERAL},  // 33
    {"BTJZ  ", 0x17, 11, KC_DUAL},  // 34
    {"BTJZP ", 0x85, 12, KC_PERIPHERAL},  // 35
    {"BYTE  ", 0x00, 1, KC_BYTE},  // 36
    {"CALL  ", 0x8E, 19, KC_EXTENDED},  // 37
    {"CLR   ", 0xB5, 15, KC_SINGLE},  // 38
    {"CLRC  ", 0xB0, 0, KC_NO_OPERAND},  // 39
    {"CMP   ", 0x1D, 13, KC_DUAL},  // 40
    {"CMPA  ", 0x8D, 19, KC_EXTENDED},  // 41
    {"COMMON", 0x00, 1, KC_COMMON},  // 42
    {"DAC   ", 0x1E, 13, KC_DUAL},  // 43
    {"DATA  ", 0x00, 1, KC_DATA},  // 44
    {"DEC   ", 0xB2, 15, KC_SINGLE},  // 45
    {"DECD  ", 0xBB, 15, KC_SINGLE},  // 46
    {"DEFINE", 0x00, 2, KC_DEFINE},  // 47
    {"DINT  ", 0x06, 0, KC_NO_OPERAND},  // 48
    {"DJNZ  ", 0xBA, 21, KC_SINGLE},  // 49
    {"DSB   ", 0x1F, 13, KC_DUAL},  // 50
    {"EINT  ", 0x05, 0, KC_NO_OPERAND},  // 51
    {"ELSE  ", 0x00, 0, KC_ELSE},  // 52
    {"END   ", 0x00, 1, KC_END},  // 53
    {"ENDIF ", 0x00, 0, KC_ENDIF},  // 54
    {"ENDMAC", 0x00, 0, KC_ENDMAC},  // 55
    {"ENDMOD", 0x00, 1, KC_ENDMOD},  // 56
    {"EQU   ", 0x00, 2, KC_EQU},  // 57
    {"EVEN  ", 0x00, 0, KC_EVEN},  // 58
    {"EXTERN", 0x00, 1, KC_EXTERN},  // 59
    {"IDLE  ", 0x01, 0, KC_NO_OPERAND},  // 60
    {"IF    ", 0x00, 1, KC_IF},  // 61
    {"INC   ", 0xB3, 15, KC_SINGLE},  // 62
    {"INV   ", 0xB4, 15, KC_SINGLE},  // 63
    {"JC    ", 0xE3, 2, KC_JUMP},  // 64
    {"JEQ   ", 0xE2, 2, KC_JUMP},  // 65
    {"JGE   ", 0xE5, 2, KC_JUMP},  // 66
    {"JGT   ", 0xE4, 2, KC_JUMP},  // 67
    {"JHS   ", 0xE3, 2, KC_JUMP},  // 68
    {"JL    ", 0xE7, 2, KC_JUMP},  // 69
    {"JLT   ", 0xE1, 2, KC_JUMP},  // 70
    {"JMP   ", 0xE0, 2, KC_JUMP},  // 71
    {"JN    ", 0xE1, 2, KC_JUMP},  // 72
    {"JNC   ", 0xE7, 2, KC_JUMP},  // 73
    {"JNE   ", 0xE6, 2, KC_JUMP},  // 74
    {"JNZ   ", 0xE6, 2, KC_JUMP},  // 75
    {"JP    ", 0xE4, 2, KC_JUMP},  // 76
    {"JPZ   ", 0xE5, 2, KC_JUMP},  // 77
    {"JZ    ", 0xE2, 2, KC_JUMP},  // 78
    {"LDA   ", 0x8A, 19, KC_EXTENDED},  // 79
    {"LDSP  ", 0x0D, 0, KC_NO_OPERAND},  // 80
    {"LOCSYM", 0x00, 1, KC_LOCSYM},  // 81
    {"LONG  ", 0x00, 1, KC_LONG},  // 82
    {"LSTCND", 0x00, 1, KC_LSTCND},  // 83
    {"LSTCOD", 0x00, 1, KC_LSTCOD},  // 84
    {"LSTEXP", 0x00, 1, KC_LSTEXP},  // 85
    {"LSTFOR", 0x00, 1, KC_LSTFOR},  // 86
    {"LSTMAC", 0x00, 1, KC_LSTMAC},  // 87
    {"LSTOUT", 0x00, 1, KC_LSTOUT},  // 88
    {"LSTPAG", 0x00, 1, KC_LSTPAG},  // 89
    {"LSTWID", 0x00, 1, KC_LSTWID},  // 90
    {"LSTXRF", 0x00, 0, KC_LSTXRF},  // 91
    {"MACRO ", 0x00, 1, KC_MACRO},  // 92
    {"MODULE", 0x00, 1, KC_MODULE},  // 93
    {"MOV   ", 0x12, 13, KC_MOV},  // 94
    {"MOVD  ", 0x88, 20, KC_EXTENDED},  // 95
    {"MOVP  ", 0x80, 17, KC_PERIPHERAL},  // 96
    {"MPY   ", 0x1C, 13, KC_DUAL},  // 97
    {"NAME  ", 0x00, 1, KC_NAME},  // 98
    {"NOP   ", 0x00, 0, KC_NO_OPERAND},  // 99
    {"OR    ", 0x14, 13, KC_DUAL},  // 100
    {"ORG   ", 0x00, 2, KC_ORG},  // 101
    {"ORP   ", 0x82, 14, KC_PERIPHERAL},  // 102
    {"PAGE  ", 0x00, 1, KC_PAGE},  // 103
    {"PAGSIZ", 0x00, 2, KC_PAGSIZ},  // 104
    {"POP   ", 0xB9, 18, KC_SINGLE},  // 105
    {"PSTITL", 0x00, 1, KC_PSTITL},  // 106
    {"PTITL ", 0x00, 1, KC_PTITL},  // 107
    {"PUBLIC", 0x00, 1, KC_PUBLIC},  // 108
    {"PUSH  ", 0xB8, 18, KC_SINGLE},  // 109
    {"RETI  ", 0x0B, 0, KC_NO_OPERAND},  // 110
    {"RETS  ", 0x0A, 0, KC_NO_OPERAND},  // 111
    {"RL    ", 0xBE, 15, KC_SINGLE},  // 112
    {"RLC   ", 0xBF, 15, KC_SINGLE},  // 113
    {"RR    ", 0xBC, 15, KC_SINGLE},  // 114
    {"RRC   ", 0xBD, 15, KC_SINGLE},  // 115
    {"RSEG  ", 0x00, 1, KC_RSEG},  // 116
    {"SBB   ", 0x1B, 13, KC_DUAL},  // 117
    {"SET   ", 0x00, 2, KC_SET},  // 118
    {"SETC  ", 0x07, 0, KC_NO_OPERAND},  // 119
    {"STA   ", 0x8B, 19, KC_EXTENDED},  // 120
    {"STACK ", 0x00, 1, KC_STACK},  // 121
    {"STITL ", 0x00, 1, KC_STITL},  // 122
    {"STSP  ", 0x09, 0, KC_NO_OPERAND},  // 123
    {"SUB   ", 0x1A, 13, KC_DUAL},  // 124
    {"SWAP  ", 0xB7, 15, KC_SINGLE},  // 125
    {"TEXT  ", 0x00, 1, KC_TEXT},  // 126
    {"TITL  ", 0x00, 1, KC_TITL},  // 127
    {"TRAP  ", 0xFF, 2, KC_TRAP},  // 128
    {"TSTA  ", 0xB0, 0, KC_NO_OPERAND},  // 129
    {"TSTB  ", 0xC1, 0, KC_NO_OPERAND},  // 130
    {"XCHB  ", 0xB6, 15, KC_SINGLE},  // 131
    {"XOR   ", 0x15, 13, KC_DUAL},  // 132
    {"XORP  ", 0x83, 14, KC_PERIPHERAL},  // 133
}};

namespace {

// Each name as one number, its six bytes most significant first.
template <typename ByteAt>
std::uint64_t pack_name(ByteAt byte_at) {
    // "IF" with its four blanks becomes 494620202020H. The cast to an unsigned byte keeps a
    // negative char from spreading ones over the bytes already packed.
    std::uint64_t key = 0;
    for (int i = 0; i < 6; ++i) key = (key << 8) | static_cast<std::uint8_t>(byte_at(i));
    return key;
}

// The keywords in an open-addressing hash of their packed names, so that a
// lookup is usually one probe instead of a binary search.
constexpr int KEYWORD_HASH_BITS = 9;
// Must be a power of two, since probing wraps with a mask, and larger than the number of keywords,
// since a search stops only at a match or a free bucket. The 134 rows fill about a quarter of the
// 512 buckets.
constexpr std::size_t KEYWORD_HASH_SIZE = std::size_t{1} << KEYWORD_HASH_BITS;

// Two parallel arrays: a bucket's key means something only when its index is not negative.
struct KeywordHash {
    std::array<std::uint64_t, KEYWORD_HASH_SIZE> keys{};
    std::array<std::int16_t, KEYWORD_HASH_SIZE> indexes{};
};

std::size_t keyword_bucket(std::uint64_t key) {
    // The product wraps modulo 2 to the 64th and its top 9 bits are kept, giving 0 to 511, which
    // fits the arrays without a further mask.
    return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> (64 - KEYWORD_HASH_BITS));
}

const KeywordHash& keyword_hash() {
    // A local static is built once, on the first call, and the language makes that safe when
    // threads race for it.
    static const KeywordHash hash = [] {
        KeywordHash h;
        // Free buckets need -1 because 0 is a real row, the one of .AND.; the zeros from the
        // member initializer would make every bucket look taken.
        h.indexes.fill(-1);
        for (std::size_t k = 0; k < KEYWORD_COUNT; ++k) {
            std::uint64_t key = pack_name([k](int i) { return keyword_table[k].keyword_name[i]; });
            // When the bucket is taken, the loop after this moves on to the next free one, from
            // 511 back to 0. find_keyword has to walk in the same order.
            std::size_t b = keyword_bucket(key);
            while (h.indexes[b] >= 0) b = (b + 1) & (KEYWORD_HASH_SIZE - 1);
            h.keys[b] = key;
            h.indexes[b] = static_cast<std::int16_t>(k);
        }
        return h;
    }();
    return hash;
}

}  // namespace

// Looks up the current token regardless of case and sets `index` to its row in keyword_table. On
// false, `index` is left as it was.
bool find_keyword(const Assembler& as, int& index) {
    const TokenState& t = as.token;
    // Besides rejecting long words early, this keeps the shift count in `keep` from going
    // negative.
    if (t.token_length > 6) return false;
    // The token's bytes 1..6 in one word, the first most significant, cut to
    // the length, upper-cased and blank padded.
    std::uint64_t word;
    // Token text starts at index 1. Eight bytes are copied whatever the token's length, so the
    // buffer must reach at least index 8; what lies past the token is masked off below.
    std::memcpy(&word, &t.token_text[1], sizeof word);
    // The first character has to end up most significant, as in pack_name; a big-endian machine
    // loads it that way already.
    if constexpr (std::endian::native == std::endian::little) word = __builtin_bswap64(word);
    // Drops the seventh and eighth bytes and leaves the six of a keyword name in the low 48 bits.
    word >>= 16;
    constexpr std::uint64_t six = 0xFFFFFFFFFFFFull;
    // For a token of length 2 this is FFFF00000000H, and `blanks` becomes 20202020H. Length 0
    // keeps nothing, and the all-blank key that results matches no keyword.
    std::uint64_t keep = (six << (8 * (6 - t.token_length))) & six;
    std::uint64_t blanks = 0x202020202020ull & ~keep;
    word &= keep;
    // Per byte: 0x80 when it is 'a'..'z' (no byte carries into the next: each
    // sum stays below 0x100 for bytes below 0x80; bytes of 0x80 and more are left alone).
    constexpr std::uint64_t low7 = 0x7F7F7F7F7F7Full;
    std::uint64_t seven = word & low7;
    std::uint64_t above_a = seven + 0x1F1F1F1F1F1Full;  // bit 7 set when >= 'a' (0x61)
    std::uint64_t above_z = seven + 0x050505050505ull;  // bit 7 set when >= '{' (0x7B)
    // For 'i', 69H + 1FH = 88H sets bit 7 and 69H + 05H = 6EH does not, so the byte is marked. 'Z'
    // fails the first sum with 79H, and '{' is ruled out by the second with 80H.
    std::uint64_t lower = above_a & ~above_z & ~word & 0x808080808080ull;
    // Shifting the mark 80H right by two gives 20H, the distance between the cases: 69H becomes
    // 49H, 'I'. The bytes under `blanks` are zero by now, so the OR pads them exactly.
    std::uint64_t key = (word - (lower >> 2)) | blanks;  // 0x20 off each lower-case letter
    const KeywordHash& h = keyword_hash();
    for (std::size_t b = keyword_bucket(key);; b = (b + 1) & (KEYWORD_HASH_SIZE - 1)) {
        // Keywords are never removed from the hash, so a free bucket proves that the word is not
        // further along.
        if (h.indexes[b] < 0) return false;
        // Buckets can be shared by different names, so the full key has to agree.
        if (h.keys[b] == key) {
            index = h.indexes[b];
            return true;
        }
    }
}

namespace {

// Ranks by token code: 1 for the run from .SFB. to .NOT., 3 for the one from multiplication to
// .SHL., 4 for plus and minus, 5 for .AND., 6 for .OR. and .XOR., and 7 for the comparisons. The
// loops run over ranges of codes, so they rely on the order of the token constants; inserting or
// renumbering one can change ranks without any error.
constexpr std::array<std::uint16_t, 48> build_precedence() {
    // Starts all zero, so a code that no line below touches has rank 0.
    std::array<std::uint16_t, 48> p{};
    for (int c = 0; c <= 8; ++c) p[c] = 0;
    p[TK_LPAREN] = 32767;
    for (int c = 10; c <= 18; ++c) p[c] = 7;
    for (int c = TK_MUL; c <= TK_SHL; ++c) p[c] = 3;
    p[TK_PLUS] = p[TK_MINUS] = 4;
    p[TK_AND] = 5;
    p[TK_OR] = p[TK_XOR] = 6;
    for (int c = TK_EQUALS; c <= TK_LT; ++c) p[c] = 7;
    for (int c = TK_SFB; c <= TK_NOT; ++c) p[c] = 1;
    return p;
}

}  // namespace

const std::array<std::uint16_t, 48> operator_precedence = build_precedence();

// Each pair has its upper bound first. The rows correspond one to one with those of
// word_value_limits, for example {127, -128} with {32767, -32768}, so a row added or moved in one
// table must be added or moved in the other.
const std::array<RangeLimits, 7> byte_value_limits = {{
    {255, -256}, {255, -128}, {127, -128}, {255, 0}, {127, 0}, {255, 128}, {255, -256},
}};
const std::array<RangeLimits, 7> word_value_limits = {{
    {65535, -65536}, {65535, -32768}, {32767, -32768}, {65535, 0}, {32767, 0}, {65535, 32768},
    {65535, -65536},
}};

namespace {

// The source file's base name in lower case: the text between the last path
// delimiter and the extension of the name the main source file was opened on.
void make_default_module_name(Assembler& as) {
    // Reads the first entry of source_files, so the main source must be in place before
    // initialise_tables runs.
    std::string base = file_base_name(file_name_of(as.source.source_files[0][0]));
    // Cuts at the first dot: Prog.v2.asm gives prog. Without a dot, find returns npos and the
    // whole name stays.
    base = base.substr(0, base.find('.'));
    TokenState& t = as.token;
    t.token_length = 0;
    for (char c : base) {
        // Cuts a long name off so that the last index written is TEXT_BUFFER_SIZE - 2.
        if (t.token_length >= TEXT_BUFFER_SIZE - 2) break;
        // The increment comes before the store, which puts the first character at index 1, where
        // find_keyword also expects it.
        t.token_text[++t.token_length] = ascii_lower(static_cast<std::uint8_t>(c));
    }
    // Leaves an empty current line, its end mark at index 1, before the symbol is entered.
    as.source.line_length = 0;
    as.source.source_line[1] = END_OF_LINE;
    int slot = enter_symbol(as);
    // Takes ownership out of the table, leaving the slot empty; the count goes down with it, so
    // the default module does not remain as an ordinary symbol.
    as.symbols.default_module_symbol = std::move(as.symbols.symbol_table[slot]);
    as.symbols.symbol_count -= 1;
    rebuild_symbol_index(as);  // the emptied slot must not be found by the name
    // A plain pointer to the symbol owned by as.symbols, so it is taken after the move and is
    // valid only while that owner keeps the symbol.
    as.driver.default_module_symbol = as.symbols.default_module_symbol.get();
}

}  // namespace

// The driver's start values (the pass index, the counts, `assembling`) are
// those of a new context.
void initialise_tables(Assembler& as) {
    as.listing.list_this_line = true;
    as.source.include_seen = false;
    // Destroys the symbols of the table; the index is rebuilt right after the count is cleared, so
    // that lookups start from an empty table.
    for (auto& slot : as.symbols.symbol_table) slot.reset();
    as.symbols.symbol_count = 0;
    rebuild_symbol_index(as);
    as.symbols.name_pool_blocks.clear();
    for (auto& entry : as.expr.expr_stack) entry = ExprEntry{};
    as.listing.title.fill(' ');
    as.listing.subtitle.fill(' ');
    as.token.token_text.fill(' ');
    as.symbols.name_pool_fill = 0;
    as.listing.page_number = 1;
    // Starts the line counter at the page length, the state of a full page, so page_length has to
    // be set before this.
    as.listing.page_line = as.listing.page_length;
    as.location.current_segment_kind = absolute;
    // Has to follow the clearing above, since it enters a symbol through the table and index and
    // overwrites the blanked token text.
    make_default_module_name(as);
    // Taken last, so the base lies after anything that entering the default module's name added to
    // the pool.
    as.symbols.name_pool_base = as.symbols.name_pool_fill;
}

}  // namespace tms7
