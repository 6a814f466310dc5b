// The line splitter. A scratch assembly context holds the line buffer and
// the token record, so that the assembler's scanner cuts the tokens; it never
// reports (nothing is being assembled) and never touches a file. What the
// statement driver and the macro call do with the tokens is followed here
// step by step: the label in column 1, the operation, the operand field up to
// the blank that ends it, the comment after it.
#include "lsp/lexical.h"

#include <algorithm>

#include "assembler.h"
#include "isa/instructions.h"
#include "keywords/keywords.h"
#include "platform/memory_platform.h"
#include "scanner/scanner.h"
#include "scanner/token.h"
#include "source/macros.h"
#include "source/source_files.h"

namespace tms7::lsp {

namespace {

// Splits source text into lines and the lines into classified tokens with byte positions.
// lex_source carries the state that spans lines, namely whether a macro definition is open and
// whether the text has ended, and hands the lines to one Lexer. For a line the buffer must be
// loaded first, then its directives hidden if it belongs to a macro body, then the fields walked,
// and last the collected pieces converted. The walk works in 1-based buffer columns with tabs
// already expanded; the column map leads back to bytes.
constexpr std::size_t PHYSICAL_LIMIT = 255;  // bytes of a physical line the assembler reads
constexpr std::size_t INCLUDE_NAME_LIMIT = 58;
constexpr char PLACEHOLDER = '_';            // a name character standing for a directive's text

bool is_instruction(std::string_view keyword) {
    for (const auto& row : instruction_table) {
        if (row.mnemonic == keyword) return true;
    }
    return false;
}

// Strips trailing blanks from the table's name, since is_instruction compares whole strings and a
// padded name would match nothing.
std::string_view keyword_name(int index) {
    std::string_view name(keyword_table[static_cast<std::size_t>(index)].keyword_name);
    while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
    return name;
}

// The range test depends on the order of the token class constants: a class placed between TK_MUL
// and TK_HIGH becomes an operator here. TK_DATE and TK_NOT are named separately.
bool is_operator_class(std::uint8_t c) {
    return (c >= TK_MUL && c <= TK_HIGH) || c == TK_DATE || c == TK_NOT;
}

}  // namespace

// The member order matters: the platform is made from the memory and the assembler from the
// platform, and C++ initialises members in the order of declaration.
struct Lexer::Scanner {
    MemoryPlatform memory;
    Platform platform{memory.platform("")};
    Assembler as{platform};
    // map[c] is the byte of the line that column c (1-based) of the buffer
    // came from; map[line_length + 1] the byte after the last one read.
    std::vector<std::uint32_t> map;
    // Columns [first, first + length) of the backslash directives of a body line.
    struct Span {
        int first;
        int length;
    };
    // Kept in ascending column order, which finish relies on. Lexer::line clears it before each
    // line, as the scanner object is reused.
    std::vector<Span> directives;

    Scanner() {
        as.driver.assembling = false;  // nothing is reported
        as.driver.line_error_reported = true;
        as.driver.pass_index = 1;
        map.reserve(TEXT_BUFFER_SIZE);
    }

    TokenState& t() { return as.token; }
    // line_position is the column just after the token, so a token of three characters ending
    // before column 8 starts at column 5.
    int token_start() const { return as.token.line_position - as.token.token_length; }
    std::uint32_t byte_of(int column) const {
        // After load the map has entries up to line_length + 1. Clamping keeps columns outside the
        // line within it; on an empty line everything falls on column 1, which is byte 0.
        int last = as.source.line_length + 1;
        return map[static_cast<std::size_t>(std::clamp(column, 1, last))];
    }
    // Byte range of columns [first, end).
    LexField field(int first, int end) const {
        std::uint32_t a = byte_of(first);
        // The end is taken from the last column's byte plus one, not from the byte of `end`. With
        // a tab at byte 1 filling columns 2 to 8, the range [2, 4) gives byte 1 with length 1;
        // looking up column 4 itself would give length 0.
        std::uint32_t b = end > first ? byte_of(end - 1) + 1 : a;
        return {a, b - a};
    }

    // The line into the buffer as read_source_line puts it there.
    void load(std::string_view text, LexLine& out) {
        SourceState& s = as.source;
        std::size_t kept = std::min(text.size(), PHYSICAL_LIMIT);
        // Entry 0 is a filler, so that columns can index the map directly from 1.
        map.assign(1, 0);
        int column = 0;
        for (std::size_t i = 0; i < kept; ++i) {
            auto c = static_cast<std::uint8_t>(text[i]);
            if (c == '\t') out.has_tab = true;
            if (c == 0) out.has_nul = true;
            // A tab fills up to the next multiple of eight: after 2 columns it adds 6 blanks,
            // after 8 columns a full 8. Each of these columns maps to the same byte.
            int n = c == '\t' ? 8 - column % 8 : 1;
            for (; n > 0 && column < 255; --n) {
                s.source_line[static_cast<std::size_t>(++column)] = c == '\t' ? ' ' : c;
                map.push_back(static_cast<std::uint32_t>(i));
            }
        }
        // The loop above saw just the kept bytes, so a NUL further on is searched for separately.
        if (!out.has_nul && text.size() > kept && text.find('\0', kept) != std::string_view::npos) out.has_nul = true;
        // Reaching column 255 already counts as too long, even if the text ends exactly there.
        // Tabs can bring a line to this limit well before 255 bytes.
        out.too_long = column == 255 || text.size() > PHYSICAL_LIMIT;
        if (column == 255) {
            column = MAX_LINE_LENGTH;
            // The map is cut along with the line, to one entry past the filler per column, so that
            // the end entry pushed below lands at line_length + 1 where byte_of expects it.
            map.resize(static_cast<std::size_t>(column) + 1);
        }
        s.line_length = column;
        // The scanner stops at this marker; without it, text left from an earlier, longer line
        // would be read on.
        s.source_line[static_cast<std::size_t>(column) + 1] = END_OF_LINE;
        std::uint32_t end = column > 0 ? map[static_cast<std::size_t>(column)] + 1 : 0;
        map.push_back(end);
        out.read_length = end;
    }

    // Marks the directives of a body line and puts name characters in their place.
    void hide_directives() {
        SourceState& s = as.source;
        // The view starts at buffer column 1, so index p stands for column p + 1. It looks into
        // the live buffer, and the placeholders written below show up in it.
        std::string_view line(reinterpret_cast<const char*>(&s.source_line[1]), static_cast<std::size_t>(s.line_length));
        for (std::size_t p = 0; p < line.size(); ++p) {
            if (line[p] != '\\') continue;
            std::size_t n = macro_directive_length(line, p);
            if (n == 0) continue;
            directives.push_back({static_cast<int>(p) + 1, static_cast<int>(n)});
            // As many characters are written as are hidden, so the columns still agree with the
            // map. Being name characters, they join their neighbours: with a directive of two
            // columns, LAB\0 is scanned as the single name LAB__.
            for (std::size_t i = 0; i < n; ++i) s.source_line[p + 1 + i] = PLACEHOLDER;
            // Steps to the directive's last character; the loop's own increment then moves past
            // it.
            p += n - 1;
        }
    }
};

namespace {

// Builds one line's tokens in column order; cuts them around the directives
// of a body line afterwards.
struct LineBuilder {
    Lexer::Scanner& sc;
    LexLine& out;
    struct Piece {
        int first;
        int end;  // columns [first, end)
        TokenRole role;
        std::uint8_t token_class;
    };
    std::vector<Piece> pieces;
    // True where the next token must begin an operand. It decides whether ">" is a hexadecimal
    // prefix or a comparison.
    bool expect_operand = true;

    TokenState& t() { return sc.t(); }
    std::uint8_t cls() { return sc.t().token_class; }
    void next() { next_token(sc.as); }
    // A string the scanner refuses also comes back as TK_EOL. The true end is told apart by its
    // text, which is the end marker alone; callers that test the class by itself would mistake a
    // bad string for the end.
    bool at_real_end() { return cls() == TK_EOL && t().token_text[1] == END_OF_LINE && t().token_length == 1; }
    bool at_field_end() { return cls() == TK_BLANK || cls() == TK_EOL; }

    void add(int first, int end, TokenRole role, std::uint8_t token_class) {
        if (end > first) pieces.push_back({first, end, role, token_class});
    }
    void add_token(TokenRole role) { add(sc.token_start(), t().line_position, role, cls()); }

    TokenRole operand_role() {
        const TokenState& tk = t();
        std::uint8_t c = tk.token_class;
        // Token text is 1-based. An empty token gives 0, which matches none of the characters
        // tested below.
        std::uint8_t first = tk.token_length >= 1 ? tk.token_text[1] : 0;
        switch (c) {
        case TK_NAME: return TokenRole::name;
        case TK_HASH_NAME: return TokenRole::name;
        // Registers and ports arrive as numbers, so the spelling separates them. A leading dot is
        // skipped: ".R12" is judged by its R and "P4" by its P, while an opening double quote
        // marks a real.
        case TK_NUMBER: {
            std::uint8_t letter = ascii_upper(first == '.' && tk.token_length >= 2 ? tk.token_text[2] : first);
            if (first == '"') return TokenRole::real;
            if (letter == 'R') return TokenRole::register_number;
            if (letter == 'P') return TokenRole::port_number;
            return TokenRole::number;
        }
        case TK_STRING: return TokenRole::string;
        case TK_DOLLAR: return TokenRole::location;
        case TK_COMMA: case TK_LPAREN: case TK_RPAREN: case TK_COLON: return TokenRole::punctuation;
        case TK_AT: case TK_PERCENT: return TokenRole::marker;
        case TK_REG_A: case TK_REG_B: case TK_REG_ST: return TokenRole::register_name;
        // The class alone is not enough here: the token counts as an operator when it is spelled
        // "+", and is invalid otherwise.
        case TK_PLUS: return first == '+' ? TokenRole::operator_ : TokenRole::invalid;
        case TK_EOL: return TokenRole::invalid;
        default: return is_operator_class(c) ? TokenRole::operator_ : TokenRole::invalid;
        }
    }

    // One operand token; false when the scanner refused it (the line ends there).
    bool operand_token() {
        if (cls() == TK_GT && t().token_length == 1 && expect_operand) {
            // ">" where an operand must come is the hexadecimal prefix, as the
            // expression parser reads it.
            t().line_position -= 1;
            // line_position is back on the column of the ">", and only the lookahead character is
            // replaced, not the buffer. The scan that follows therefore starts a new token at that
            // same column.
            t().current_char = '^';
            next();
        }
        TokenRole role = operand_role();
        add_token(role);
        // An invalid token marks the line as wrong but reading goes on, except for a refused
        // string, after which the scanner has nothing more to give.
        if (role == TokenRole::invalid) {
            out.error = true;
            if (cls() == TK_EOL) return false;
        }
        // An operand is due after an operator, a marker, a comma, a colon or "(", but not after
        // ")". So ">" is a prefix in ",>1F" and a comparison in "(A)>1".
        expect_operand = role == TokenRole::operator_ || role == TokenRole::marker ||
                         (role == TokenRole::punctuation && cls() != TK_RPAREN);
        return true;
    }

    // The comment: the rest of the line after the blank at which the scanner stands.
    void comment_after_blank() {
        // current_char is the character at line_position, so this test finds out whether text
        // follows the blank. A line that merely ends in blanks gets no comment.
        if (cls() == TK_BLANK && t().current_char != END_OF_LINE) comment_from(t().line_position);
    }
    void comment_from(int column) {
        int end = sc.as.source.line_length + 1;
        if (column >= end) return;
        out.comment = sc.field(column, end);
        add(column, end, TokenRole::comment, TK_EOL);
    }

    // Expects the scanner on the first token of the field. A blank inside a string belongs to the
    // string's token and does not end the field. `keyword_class` matters for a MACRO line alone,
    // where the #name is marked as a definition, the role by which lex_source recognises the start
    // of a body.
    void operand_field(std::uint8_t keyword_class) {
        int first = sc.token_start();
        expect_operand = true;
        while (cls() != TK_BLANK && !at_real_end()) {
            bool hash_definition = keyword_class == KC_MACRO && cls() == TK_HASH_NAME;
            if (hash_definition) {
                add_token(TokenRole::macro_definition);
                expect_operand = false;
            } else if (!operand_token()) {
                // The refused string still belongs to the operands; what follows it on the line is
                // shown as comment.
                out.operands = sc.field(first, t().line_position);
                comment_from(t().line_position);
                return;
            }
            next();
        }
        out.operands = sc.field(first, sc.token_start());
        comment_after_blank();
    }

    // Entered with the macro's name as the current token. Each round of the loop reads one
    // argument and the comma after it; a blank or the end of the line in that place ends the list.
    void macro_arguments() {
        next();
        if (cls() == TK_BLANK) next();
        if (cls() == TK_EOL && at_real_end()) return;
        int first = sc.token_start();
        int last_end = first;
        const SourceState& s = sc.as.source;
        auto trimmed_line_end = [&] {
            int end = s.line_length + 1;
            while (end > first && s.source_line[static_cast<std::size_t>(end - 1)] == ' ') end -= 1;
            return end;
        };
        for (;;) {
            if (t().token_length >= 1 && t().token_text[1] == '<') {
                int start = sc.token_start();
                add(start, start + 1, TokenRole::macro_argument_bracket, cls());
                // The scanner may join "<" with the next character, as in "<=". The first column
                // is the bracket, and the remainder is kept as an operator.
                if (t().token_length > 1) add(start + 1, t().line_position, TokenRole::operator_, cls());
                bool closed = false;
                for (;;) {
                    next();
                    if (cls() == TK_EOL) break;
                    if (cls() == TK_GT && t().token_length == 1) {
                        int close = sc.token_start();
                        next();
                        // A ">" closes the argument when a blank, a comma or the end comes next,
                        // which takes one token of lookahead to see. In <A>B>,C the first ">" is
                        // followed by B and stays an operator, and the second one closes.
                        if (at_field_end() || cls() == TK_COMMA) {
                            add(close, close + 1, TokenRole::macro_argument_bracket, TK_GT);
                            closed = true;
                            break;
                        }
                        add(close, close + 1, TokenRole::operator_, TK_GT);
                    }
                    // Reached with the token after a non-closing ">" as well, since the lookahead
                    // has already moved on to it. Blanks inside the brackets are part of the
                    // argument but get no token.
                    if (cls() != TK_BLANK) add_token(operand_role() == TokenRole::invalid ? TokenRole::invalid
                                                                                          : operand_role());
                }
                if (!closed) {
                    // No closing ">": the argument runs to the end of the line.
                    last_end = trimmed_line_end();
                    out.operands = sc.field(first, last_end);
                    return;
                }
            } else {
                // Without brackets an argument runs to the next comma or blank. An unknown token
                // is given the invalid role, but the line is not marked as an error for it.
                while (!at_field_end() && cls() != TK_COMMA) {
                    add_token(operand_role());
                    next();
                }
            }
            if (cls() == TK_COMMA) {
                add_token(TokenRole::punctuation);
                next();
            }
            // Also reached right after a comma: in "#M A, B" the blank ends the arguments, and B
            // is read as comment.
            if (at_field_end()) break;
        }
        if (cls() == TK_EOL && !at_real_end()) {
            // A string the scanner refused ends the arguments and the line.
            add_token(TokenRole::invalid);
            out.operands = sc.field(first, t().line_position);
            comment_from(t().line_position);
            return;
        }
        out.operands = sc.field(first, sc.token_start());
        comment_after_blank();
    }

    bool overlaps_directive(int first, int end) const {
        for (const auto& d : sc.directives) {
            // Both ranges are half-open, so touching is not overlapping: a directive at columns 5
            // and 6 does not meet the range [7, 9).
            if (d.first < end && first < d.first + d.length) return true;
        }
        return false;
    }

    // Walks label, operation and operands in that order, returning as soon as a field ends the
    // line. Expects a loaded buffer, with directives already hidden if it is a body line.
    void statement() {
        Assembler& as = sc.as;
        start_line(as);
        next();
        switch (cls()) {
        case TK_EOL:
            out.kind = LineKind::empty;
            return;
        case TK_MUL:
            out.kind = LineKind::comment;
            comment_from(1);
            return;
        case TK_NAME: {
            out.kind = LineKind::statement;
            int first = sc.token_start();
            add_token(TokenRole::label);
            int end = t().line_position;
            next();
            // A blank may stand between the name and its colon. With a colon the label field
            // reaches past it, blank included; without one it ends with the name.
            if (cls() == TK_BLANK) next();
            if (cls() == TK_COLON) {
                add_token(TokenRole::colon);
                end = t().line_position;
                next();
            }
            out.label = sc.field(first, end);
            break;
        }
        case TK_BLANK:
            out.kind = LineKind::statement;
            break;
        default:
            out.kind = LineKind::invalid_label;
            out.error = true;
            add_token(TokenRole::invalid);
            return;
        }
        if (cls() == TK_BLANK) next();
        if (cls() == TK_EOL) {
            // An end token that is not the true end is a refused string where the operation should
            // be. At the true end, a line with a label remains a statement and one of blanks alone
            // counts as empty.
            if (!at_real_end()) {
                out.error = true;
                add_token(TokenRole::invalid);
            } else if (!out.label.present()) {
                out.kind = LineKind::empty;
            }
            return;
        }
        int op_first = sc.token_start();
        out.operation = sc.field(op_first, t().line_position);
        // A macro call returns before the keyword search, so keyword_index is left unset for it.
        if (cls() == TK_HASH_NAME) {
            add_token(TokenRole::macro_call);
            macro_arguments();
            return;
        }
        int index = -1;
        // "=" has no keyword text to search for and takes the index of EQU. A name is searched in
        // the keyword table, which also sets the index.
        bool found = cls() == TK_EQUALS || (cls() == TK_NAME && find_keyword(as, index));
        if (cls() == TK_EQUALS) index = equ_keyword_index;
        if (!found) {
            add_token(TokenRole::unknown_operation);
            if (out.in_macro_body && overlaps_directive(op_first, t().line_position)) {
                // The operation comes from an argument: read on as an expansion would.
                next();
                if (cls() == TK_BLANK) next();
                // No keyword is known, so class 0 is passed and the operands are cut by the
                // general rules. The line is not marked as wrong for its unknown operation.
                if (cls() != TK_EOL || !at_real_end()) operand_field(0);
                return;
            }
            // The rest of the line is left without tokens, since no keyword tells how to read it;
            // finish still adds the directives that stand there.
            out.error = true;
            return;
        }
        out.keyword_index = index;
        const Keyword& keyword = keyword_table[static_cast<std::size_t>(index)];
        add_token(cls() == TK_NAME && is_instruction(keyword_name(index)) ? TokenRole::mnemonic : TokenRole::directive);
        next();
        // Format 0 is an operation without operands. After a blank the rest is comment, and text
        // joined directly to the operation is an error but is still shown as comment.
        if (keyword.keyword_format == 0) {
            if (cls() == TK_BLANK) {
                comment_after_blank();
            } else if (!at_real_end()) {
                out.error = true;  // "Space or end-of-line expected"
                comment_from(sc.token_start());
            }
            return;
        }
        if (cls() == TK_BLANK) next();
        if (cls() == TK_EOL && at_real_end()) {
            // An empty field at the end of the line records that operands were due there, which
            // differs from no operand field at all.
            out.operands = sc.field(sc.token_start(), sc.token_start());
            return;
        }
        operand_field(keyword.keyword_class);
    }

    // Reads the buffer directly, without the scanner, because a file name does not follow the
    // token rules.
    void include_line() {
        out.kind = LineKind::include;
        const SourceState& s = sc.as.source;
        add(1, 2, TokenRole::include_marker, TK_DOLLAR);
        int p = 2;
        // The name starts in column 2, so p - 2 is the number of characters taken. It stops at a
        // blank or control character, or after 58 characters at column 60; what is left over then
        // becomes comment.
        while (p <= s.line_length && s.source_line[static_cast<std::size_t>(p)] > 32 &&
               p - 2 < static_cast<int>(INCLUDE_NAME_LIMIT)) {
            p += 1;
        }
        add(2, p, TokenRole::include_name, TK_NAME);
        out.operands = sc.field(2, p);
        while (p <= s.line_length && s.source_line[static_cast<std::size_t>(p)] == ' ') p += 1;
        comment_from(p);
    }

    // The pieces as tokens in bytes, the directives of a body line cut out of them.
    void finish() {
        // Needs pieces and directives in ascending column order, since index `d` moves forward
        // only. A name in columns [1, 6) with a directive in [4, 6) gives a name token for columns
        // 1 to 3 and a parameter token for 4 and 5.
        const auto& directives = sc.directives;
        std::size_t d = 0;
        auto emit = [&](int first, int end, TokenRole role, std::uint8_t token_class) {
            if (end <= first) return;
            LexField f = sc.field(first, end);
            out.tokens.push_back({f.column, f.length, role, token_class});
        };
        for (const Piece& piece : pieces) {
            int at = piece.first;
            while (d < directives.size() && directives[d].first + directives[d].length <= at) d += 1;
            while (d < directives.size() && directives[d].first < piece.end) {
                const auto& dir = directives[d];
                emit(at, dir.first, piece.role, piece.token_class);
                int dir_end = dir.first + dir.length;
                // A directive that began before `at` was already emitted with the previous piece
                // and must not appear twice.
                if (dir.first >= at) emit(dir.first, dir_end, TokenRole::macro_parameter, TK_EOL);
                at = std::max(at, dir_end);
                // The directive reaches into the next piece. `d` stays on it, so that the next
                // piece begins after the directive's end.
                if (dir_end > piece.end) break;
                d += 1;
            }
            emit(at, piece.end, piece.role, piece.token_class);
        }
        // Directives standing where no piece covers them (a line cut short by an error).
        if (!directives.empty()) {
            std::vector<LexToken> all = out.tokens;
            for (const auto& dir : directives) {
                LexField f = sc.field(dir.first, dir.first + dir.length);
                // Compares byte ranges for overlap, so a directive already emitted above is found
                // and not added again.
                bool covered = std::any_of(all.begin(), all.end(), [&](const LexToken& tk) {
                    return tk.column < f.end() && f.column < tk.column + tk.length;
                });
                if (!covered) all.push_back({f.column, f.length, TokenRole::macro_parameter, TK_EOL});
            }
            // The added directives were appended at the end; sorting brings the tokens back into
            // column order.
            std::sort(all.begin(), all.end(), [](const LexToken& a, const LexToken& b) { return a.column < b.column; });
            out.tokens = std::move(all);
        }
    }
};

}  // namespace

// One scanner is built here and serves every line, so an assembly context is not set up again for
// each.
Lexer::Lexer() : scanner_(std::make_unique<Scanner>()) {}
// Defined here and not in the header, because destroying the unique_ptr needs the complete Scanner
// type.
Lexer::~Lexer() = default;

LexLine Lexer::line(std::string_view text, bool in_macro_body) {
    LexLine out;
    out.in_macro_body = in_macro_body;
    Scanner& sc = *scanner_;
    sc.directives.clear();
    sc.load(text, out);
    LineBuilder builder{sc, out, {}};
    // The "$" is tested before directives are hidden, so an include line in a macro body is read
    // as an include and carries no parameter tokens.
    if (sc.as.source.line_length >= 1 && sc.as.source.source_line[1] == '$') {
        builder.include_line();
    } else {
        if (in_macro_body) sc.hide_directives();
        builder.statement();
    }
    builder.finish();
    return out;
}

// The views point into `text`, which must outlive them. There is always one line more than there
// are line feeds: "A\r\nB" gives A and B, "A\n" gives A and an empty line, and an empty text gives
// one empty line.
std::vector<std::string_view> split_source_lines(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    for (;;) {
        std::size_t stop = text.find('\n', start);
        std::string_view line = text.substr(start, stop == std::string_view::npos ? std::string_view::npos : stop - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
        if (stop == std::string_view::npos) break;
        start = stop + 1;
    }
    return lines;
}

bool is_keyword_class(const LexLine& line, std::uint8_t keyword_class) {
    // The index is checked before the table is read, as macro calls and unknown operations leave
    // it negative.
    return line.kind == LineKind::statement && line.keyword_index >= 0 &&
           keyword_table[static_cast<std::size_t>(line.keyword_index)].keyword_class == keyword_class;
}

// Returns exactly one entry per source line, so that an index in the result is also the line's
// index in the text; lines after a Ctrl-Z are kept as unread for this reason.
std::vector<LexLine> lex_source(std::string_view text) {
    std::vector<std::string_view> lines = split_source_lines(text);
    std::vector<LexLine> result;
    result.reserve(lines.size());
    Lexer lexer;
    bool defining = false;
    bool ended = false;  // after a Ctrl-Z
    for (std::string_view line : lines) {
        if (ended) {
            LexLine unread;
            unread.kind = LineKind::unread;
            result.push_back(std::move(unread));
            continue;
        }
        std::size_t stop = line.find('\x1A');
        // The line holding the Ctrl-Z is still read up to it, and reading stops from the next line
        // on.
        if (stop != std::string_view::npos) {
            line = line.substr(0, stop);
            ended = true;
        }
        LexLine lexed = lexer.line(line, defining);
        if (defining && (is_keyword_class(lexed, KC_ENDMAC) || is_keyword_class(lexed, KC_MACRO))) {
            // The line that ends the definition is no part of the body.
            defining = false;
            // Read a second time because the first reading treated backslash directives as
            // parameters, which holds inside a body alone. A MACRO line that ends a definition
            // this way does not open another.
            lexed = lexer.line(line, false);
        } else if (!defining && is_keyword_class(lexed, KC_MACRO)) {
            // A MACRO line opens a body when it names its macro; without a #name token the lines
            // that follow are read as ordinary source.
            defining = std::any_of(lexed.tokens.begin(), lexed.tokens.end(),
                                   [](const LexToken& t) { return t.role == TokenRole::macro_definition; });
        }
        result.push_back(std::move(lexed));
    }
    return result;
}

}  // namespace tms7::lsp
