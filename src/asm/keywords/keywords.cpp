#include "keywords/keywords.h"

#include <bit>
#include <cstring>

#include "assembler.h"
#include "isa/instructions.h"
#include "scanner/scanner.h"
#include "scanner/token.h"
#include "source/source_files.h"
#include "symbols/symbols.h"

namespace tms7 {

namespace {

// The operator words and the directives, sorted by name; the mnemonics come
// from the instruction set's table.
constexpr Keyword word_keywords[] = {
    {".AND. ", TK_AND, 0, 0},
    {".DATE.", TK_DATE, 0, 0},
    {".EQ.  ", TK_EQ, 0, 0},
    {".GE.  ", TK_GE, 0, 0},
    {".GT.  ", TK_GT, 0, 0},
    {".HIGH.", TK_HIGH, 0, 0},
    {".HWRD.", TK_HWRD, 0, 0},
    {".LE.  ", TK_LE, 0, 0},
    {".LOW. ", TK_LOW, 0, 0},
    {".LT.  ", TK_LT, 0, 0},
    {".LWRD.", TK_LWRD, 0, 0},
    {".MOD. ", TK_MOD, 0, 0},
    {".NE.  ", TK_NE, 0, 0},
    {".NOT. ", TK_NOT, 0, 0},
    {".OR.  ", TK_OR, 0, 0},
    {".P    ", TK_EOL, 0, 0},
    {".R    ", TK_EOL, 0, 0},
    {".SFB. ", TK_SFB, 0, 0},
    {".SFE. ", TK_SFE, 0, 0},
    {".SHL. ", TK_SHL, 0, 0},
    {".SHR. ", TK_SHR, 0, 0},
    {".UGT. ", TK_UGT, 0, 0},
    {".ULT. ", TK_ULT, 0, 0},
    {".XOR. ", TK_XOR, 0, 0},
    {"ASEG  ", 0x00, 0, KC_ASEG},
    {"BES   ", 0x00, 2, KC_BES},
    {"BSS   ", 0x00, 2, KC_BSS},
    {"BYTE  ", 0x00, 1, KC_BYTE},
    {"COMMON", 0x00, 1, KC_COMMON},
    {"DATA  ", 0x00, 1, KC_DATA},
    {"DEFINE", 0x00, 2, KC_DEFINE},
    {"ELSE  ", 0x00, 0, KC_ELSE},
    {"END   ", 0x00, 1, KC_END},
    {"ENDIF ", 0x00, 0, KC_ENDIF},
    {"ENDMAC", 0x00, 0, KC_ENDMAC},
    {"ENDMOD", 0x00, 1, KC_ENDMOD},
    {"EQU   ", 0x00, 2, KC_EQU},
    {"EVEN  ", 0x00, 0, KC_EVEN},
    {"EXTERN", 0x00, 1, KC_EXTERN},
    {"IF    ", 0x00, 1, KC_IF},
    {"LOCSYM", 0x00, 1, KC_LOCSYM},
    {"LONG  ", 0x00, 1, KC_LONG},
    {"LSTCND", 0x00, 1, KC_LSTCND},
    {"LSTCOD", 0x00, 1, KC_LSTCOD},
    {"LSTEXP", 0x00, 1, KC_LSTEXP},
    {"LSTFOR", 0x00, 1, KC_LSTFOR},
    {"LSTMAC", 0x00, 1, KC_LSTMAC},
    {"LSTOUT", 0x00, 1, KC_LSTOUT},
    {"LSTPAG", 0x00, 1, KC_LSTPAG},
    {"LSTWID", 0x00, 1, KC_LSTWID},
    {"LSTXRF", 0x00, 0, KC_LSTXRF},
    {"MACRO ", 0x00, 1, KC_MACRO},
    {"MODULE", 0x00, 1, KC_MODULE},
    {"NAME  ", 0x00, 1, KC_NAME},
    {"ORG   ", 0x00, 2, KC_ORG},
    {"PAGE  ", 0x00, 1, KC_PAGE},
    {"PAGSIZ", 0x00, 2, KC_PAGSIZ},
    {"PSTITL", 0x00, 1, KC_PSTITL},
    {"PTITL ", 0x00, 1, KC_PTITL},
    {"PUBLIC", 0x00, 1, KC_PUBLIC},
    {"RSEG  ", 0x00, 1, KC_RSEG},
    {"SET   ", 0x00, 2, KC_SET},
    {"STACK ", 0x00, 1, KC_STACK},
    {"STITL ", 0x00, 1, KC_STITL},
    {"TEXT  ", 0x00, 1, KC_TEXT},
    {"TITL  ", 0x00, 1, KC_TITL},
};

constexpr std::uint8_t keyword_class_of(InstructionGroup group) {
    switch (group) {
    case GROUP_NO_OPERAND: return KC_NO_OPERAND;
    case GROUP_JUMP: return KC_JUMP;
    case GROUP_DUAL: return KC_DUAL;
    case GROUP_MOV: return KC_MOV;
    case GROUP_PERIPHERAL: return KC_PERIPHERAL;
    case GROUP_SINGLE: return KC_SINGLE;
    case GROUP_EXTENDED: return KC_EXTENDED;
    case GROUP_TRAP: return KC_TRAP;
    }
    return 0;
}

constexpr Keyword instruction_keyword(const InstructionRow& row) {
    Keyword k{};
    for (std::size_t i = 0; i < 6; ++i) k.keyword_name[i] = i < row.mnemonic.size() ? row.mnemonic[i] : ' ';
    k.keyword_name[6] = '\0';
    k.keyword_opcode = row.base_opcode;
    k.keyword_format = row.operand_format;
    k.keyword_class = keyword_class_of(row.group);
    return k;
}

constexpr bool name_before(const Keyword& a, const Keyword& b) {
    for (int i = 0; i < 6; ++i) {
        auto x = static_cast<unsigned char>(a.keyword_name[i]), y = static_cast<unsigned char>(b.keyword_name[i]);
        if (x != y) return x < y;
    }
    return false;
}

// Both lists are sorted: one merge gives the whole table in order.
constexpr std::array<Keyword, KEYWORD_COUNT> merged_keywords() {
    std::array<Keyword, KEYWORD_COUNT> table{};
    std::size_t w = 0, n = 0, out = 0;
    const std::size_t words = std::size(word_keywords);
    while (w < words || n < instruction_table.size()) {
        if (n == instruction_table.size() ||
            (w < words && name_before(word_keywords[w], instruction_keyword(instruction_table[n])))) {
            table[out++] = word_keywords[w++];
        } else {
            table[out++] = instruction_keyword(instruction_table[n++]);
        }
    }
    return table;
}

static_assert(std::size(word_keywords) + instruction_table.size() == KEYWORD_COUNT);
constexpr std::array<Keyword, KEYWORD_COUNT> all_keywords = merged_keywords();

constexpr bool keywords_sorted() {
    for (std::size_t i = 1; i < all_keywords.size(); ++i) {
        if (!name_before(all_keywords[i - 1], all_keywords[i])) return false;
    }
    return true;
}
static_assert(keywords_sorted(), "a mnemonic may not also be an operator word or a directive");
static_assert(std::string_view(all_keywords[equ_keyword_index].keyword_name) == "EQU   ");

}  // namespace

// Sorted by name as unsigned bytes (blank padding sorts before every letter),
// which the binary search relies on.
// Constant-initialized, so tables built from it during static initialization
// see it complete.
constinit const std::array<Keyword, KEYWORD_COUNT> keyword_table = all_keywords;

std::span<const InstructionForm> forms_of(std::uint8_t keyword_class, std::uint16_t keyword_format) {
    for (const InstructionRow& row : instruction_table) {
        if (keyword_class_of(row.group) == keyword_class && row.operand_format == keyword_format) return forms_of(row);
    }
    return {};
}

namespace {

// Each name as one number, its six bytes most significant first.
template <typename ByteAt>
std::uint64_t pack_name(ByteAt byte_at) {
    std::uint64_t key = 0;
    for (int i = 0; i < 6; ++i) key = (key << 8) | static_cast<std::uint8_t>(byte_at(i));
    return key;
}

// The keywords in an open-addressing hash of their packed names, so that a
// lookup is usually one probe instead of a binary search.
constexpr int KEYWORD_HASH_BITS = 9;
constexpr std::size_t KEYWORD_HASH_SIZE = std::size_t{1} << KEYWORD_HASH_BITS;

struct KeywordHash {
    std::array<std::uint64_t, KEYWORD_HASH_SIZE> keys{};
    std::array<std::int16_t, KEYWORD_HASH_SIZE> indexes{};
};

std::size_t keyword_bucket(std::uint64_t key) {
    return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> (64 - KEYWORD_HASH_BITS));
}

const KeywordHash& keyword_hash() {
    static const KeywordHash hash = [] {
        KeywordHash h;
        h.indexes.fill(-1);
        for (std::size_t k = 0; k < KEYWORD_COUNT; ++k) {
            std::uint64_t key = pack_name([k](int i) { return keyword_table[k].keyword_name[i]; });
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

bool find_keyword(const Assembler& as, int& index) {
    const TokenState& t = as.token;
    if (t.token_length > 6) return false;
    // The token's bytes 1..6 in one word, the first most significant, cut to
    // the length, upper-cased and blank padded.
    std::uint64_t word;
    std::memcpy(&word, &t.token_text[1], sizeof word);
    if constexpr (std::endian::native == std::endian::little) word = __builtin_bswap64(word);
    word >>= 16;
    constexpr std::uint64_t six = 0xFFFFFFFFFFFFull;
    std::uint64_t keep = (six << (8 * (6 - t.token_length))) & six;
    std::uint64_t blanks = 0x202020202020ull & ~keep;
    word &= keep;
    // Per byte: 0x80 when it is 'a'..'z' (no byte carries into the next: each
    // sum stays below 0x100 for bytes below 0x80; bytes of 0x80 and more are left alone).
    constexpr std::uint64_t low7 = 0x7F7F7F7F7F7Full;
    std::uint64_t seven = word & low7;
    std::uint64_t above_a = seven + 0x1F1F1F1F1F1Full;  // bit 7 set when >= 'a' (0x61)
    std::uint64_t above_z = seven + 0x050505050505ull;  // bit 7 set when >= '{' (0x7B)
    std::uint64_t lower = above_a & ~above_z & ~word & 0x808080808080ull;
    std::uint64_t key = (word - (lower >> 2)) | blanks;  // 0x20 off each lower-case letter
    const KeywordHash& h = keyword_hash();
    for (std::size_t b = keyword_bucket(key);; b = (b + 1) & (KEYWORD_HASH_SIZE - 1)) {
        if (h.indexes[b] < 0) return false;
        if (h.keys[b] == key) {
            index = h.indexes[b];
            return true;
        }
    }
}

namespace {

constexpr std::array<std::uint16_t, 48> build_precedence() {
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
    std::string base = file_base_name(file_name_of(as.source.source_files[0][0]));
    base = base.substr(0, base.find('.'));
    TokenState& t = as.token;
    t.token_length = 0;
    for (char c : base) {
        if (t.token_length >= TEXT_BUFFER_SIZE - 2) break;
        t.token_text[++t.token_length] = ascii_lower(static_cast<std::uint8_t>(c));
    }
    as.source.line_length = 0;
    as.source.source_line[1] = END_OF_LINE;
    int slot = enter_symbol(as);
    as.symbols.default_module_symbol = std::move(as.symbols.symbol_table[slot]);
    as.symbols.symbol_count -= 1;
    rebuild_symbol_index(as);  // the emptied slot must not be found by the name
    as.driver.default_module_symbol = as.symbols.default_module_symbol.get();
}

}  // namespace

// The driver's start values (the pass index, the counts, `assembling`) are
// those of a new context.
void initialise_tables(Assembler& as) {
    as.listing.list_this_line = true;
    as.source.include_seen = false;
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
    as.listing.page_line = as.listing.page_length;
    as.location.current_segment_kind = absolute;
    make_default_module_name(as);
    as.symbols.name_pool_base = as.symbols.name_pool_fill;
}

}  // namespace tms7
