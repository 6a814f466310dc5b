// Expansion of a macro body line: backslash directives insert arguments and
// run a small stack language whose results are inserted as 4-character numbers.
#include <array>
#include <cstring>
#include <string>
#include <string_view>

#include "assembler.h"
#include "common/byte_scan.h"
#include "listing/diagnostics.h"
#include "scanner/scanner.h"
#include "source/macros.h"

namespace tms7 {

namespace {

// Gives exactly four characters, so large values lose information: 12345 gives "2345" (the low
// four digits), 7 gives "0007", -5 gives "-005", and anything below -999 gives "-999". Only the
// text is cut; the stack entry keeps its full value.
std::string write_number(std::int16_t v) {
    char text[8];
    if (v >= 0) {
        int n = v % 10000;
        text[0] = static_cast<char>('0' + n / 1000);
        text[1] = static_cast<char>('0' + n / 100 % 10);
        text[2] = static_cast<char>('0' + n / 10 % 10);
        text[3] = static_cast<char>('0' + n % 10);
    } else {
        int n = v < -999 ? 999 : -v;
        text[0] = '-';
        text[1] = static_cast<char>('0' + n / 100);
        text[2] = static_cast<char>('0' + n / 10 % 10);
        text[3] = static_cast<char>('0' + n % 10);
    }
    return std::string(text, 4);
}

// The characters that may follow a backslash (letters in upper case).
constexpr std::string_view directive_chars = "0123456789Z\\TFL\"?@.<$=UOARS+-*/IDN%";

constexpr std::array<bool, 256> build_directive_table() {
    std::array<bool, 256> table{};
    for (char c : directive_chars) table[static_cast<std::uint8_t>(c)] = true;
    return table;
}
constexpr std::array<bool, 256> directive_table = build_directive_table();

bool is_directive(std::uint8_t d) { return directive_table[d]; }

// Keeps the low 16 bits as a signed number, so 32767 + 1 becomes -32768. All arithmetic on the
// value stack goes through here instead of overflowing.
std::int16_t wrap16(int v) { return static_cast<std::int16_t>(static_cast<std::uint16_t>(v & 0xFFFF)); }

// The macro value stack: every access outside entries 0..99 is an error and
// uses entry 1 instead.
struct ValueStack {
    Assembler& as;

    std::int16_t& depth() { return as.driver.macro_stack_depth; }
    // Only the access is redirected; the depth itself is not corrected. After a push beyond entry
    // 99 the depth stays at 100, and further uses of the top report again until something lowers
    // it.
    std::int16_t& entry(int index) {
        if (index < 0 || index >= MACRO_STACK_SIZE) {
            report_error(as, 0, ERR_MACRO_STACK);
            index = 1;
        }
        return as.macros.macro_stack[static_cast<std::size_t>(index)];
    }
    std::int16_t& top() { return entry(depth()); }
    void push(int x) {
        // The depth is raised first, so `depth` is the index of the top entry itself, not of the
        // next free one.
        depth() = wrap16(depth() + 1);
        top() = wrap16(x);
    }
    void pop() { depth() = wrap16(depth() - 1); }
};

struct Expansion {
    Assembler& as;
    ValueStack stack{as};
    // Belongs to one line: expand_macro_line builds a new Expansion, so an inactive stretch ends
    // with its line. The value stack lives in `as` and carries over from line to line.
    bool active = true;

    const MacroFrame& frame() { return as.macros.frames.back(); }

    // Argument n's text, valid while the argument pool is unchanged.
    std::string_view argument_text(int n) {
        const MacroFrame& f = frame();
        if (n < 0 || n >= f.argument_count) return {};
        // Directives count arguments from 0 but the frame stores them from index 1, so \0 reads
        // arguments[1]. A missing argument gives empty text without an error.
        const MacroArgument& a = f.arguments[static_cast<std::size_t>(n) + 1];
        if (a.length == 0) return {};
        return std::string_view(reinterpret_cast<const char*>(as.macros.argument_pool.data()) + a.start,
                                static_cast<std::size_t>(a.length));
    }

    // Parses \Lnnn at `p` (the backslash); returns the directive's length.
    int literal(int p) {
        const SourceState& s = as.source;
        int q = p + 2;
        int value = 0;
        bool digits = false;
        while (q <= s.line_length && is_digit_char(s.source_line[q])) {
            value = wrap16(value * 10 + (s.source_line[q] - '0'));
            digits = true;
            q += 1;
        }
        // One full stop directly after the digits belongs to the directive, so that a digit can
        // follow the number in the text: "\L12.5" pushes 12, has length 5 and leaves "5".
        if (digits && q <= s.line_length && s.source_line[q] == '.') q += 1;
        if (!digits) report_error(as, 0, ERR_UNKNOWN_MACRO_DIRECTIVE);
        // A value is pushed even after an error, so that later directives find the stack depth
        // they expect.
        stack.push(digits ? value : 0);
        return q - p;
    }

    std::string substring() {
        // Pops the argument number, then the first and the last position, so a macro pushes them
        // in the opposite order. All three are gone before the range check, which leaves the same
        // depth on failure as on success.
        int p = stack.top();
        stack.pop();
        int a = stack.top();
        stack.pop();
        int b = stack.top();
        stack.pop();
        if (p < 0 || p > 9 || a < 0 || b < 0 || a + b > 200) {
            report_error(as, 0, ERR_MACRO_PARAM_RANGE);
            return {};
        }
        std::string_view arg = argument_text(p);
        std::string out;
        // The range may run backwards: for "ABCD", first 3 and last 1 give "CBA". Positions
        // outside the argument add nothing, and equal positions give one character.
        int step = a <= b ? 1 : -1;
        for (int i = a;; i += step) {
            if (i >= 1 && i <= static_cast<int>(arg.size())) out += arg[static_cast<std::size_t>(i) - 1];
            if (i == b) break;
        }
        return out;
    }

    std::string stack_directive(std::uint8_t d);
    void run_directive(int p, std::uint8_t d, int& length, std::string& replacement);
    void run();
};

// The directives that work on the value stack; each returns its replacement.
std::string Expansion::stack_directive(std::uint8_t d) {
    ValueStack& s = stack;
    switch (d) {
    case '?': s.push(frame().argument_count); return write_number(s.top());
    case '@': {
        // The counter is kept in the driver rather than in the macro frame, so the numbers run on
        // from one use to the next.
        std::int16_t& counter = as.driver.macro_unique_counter;
        s.push(counter);
        counter = wrap16(counter + 1);
        return write_number(s.top());
    }
    case '.': return write_number(s.top());
    case '<': { std::int16_t v = s.top(); s.pop(); return write_number(v); }
    // The depth is read before the push and does not count the new entry: with three entries, 3 is
    // pushed and the depth becomes 4.
    case '$': { std::int16_t v = s.depth(); s.push(v); return write_number(v); }
    // Makes the top value the new depth. After '$' at depth 3, '=' with that saved 3 on top
    // returns to depth 3 and drops the saved entry as well.
    case '=': { std::int16_t v = s.top(); s.depth() = v; return write_number(v); }
    case 'U': { std::int16_t v = s.top(); s.push(v); return write_number(v); }
    case 'O': s.pop(); return write_number(s.top());
    case 'A': {
        std::int16_t x = s.top();
        std::int16_t& below = s.entry(s.depth() - 1);
        std::int16_t y = below;
        below = x;
        s.top() = y;
        return write_number(y);
    }
    case 'R': {
        // The top is an offset from its own index, replaced by the entry it names: at depth 5, -1
        // copies entry 4. If the index is out of range, the offset stays on the stack.
        int i = wrap16(s.top() + s.depth());
        if (i < 0 || i >= MACRO_STACK_SIZE) {
            report_error(as, 0, ERR_MACRO_PARAM_RANGE);
            return write_number(s.top());
        }
        s.top() = s.entry(i);
        return write_number(s.top());
    }
    case 'S': {
        std::int16_t x = s.top();
        s.pop();
        // The value to store is already popped, so the offset counts from its own entry: with the
        // value at 5 and offset -1 at 4, entry 3 is set and the depth ends at 3.
        int i = wrap16(s.top() + s.depth());
        if (i < 0 || i >= MACRO_STACK_SIZE) {
            report_error(as, 0, ERR_MACRO_PARAM_RANGE);
            return write_number(x);
        }
        s.pop();
        s.entry(i) = x;
        return write_number(x);
    }
    case '+': case '-': case '*': case '/': {
        // The top is the left operand: pushing 3 and then 10 makes '-' give 7 and '/' give 3. A
        // zero divisor does not trap; it gives -1 for x >= 0 and 1 for a negative x.
        std::int16_t x = s.top();
        s.pop();
        int y = s.top();
        int r = 0;
        if (d == '+') r = x + y;
        else if (d == '-') r = x - y;
        else if (d == '*') r = x * y;
        else r = y == 0 ? (x >= 0 ? -1 : 1) : x / y;
        s.top() = wrap16(r);
        return write_number(s.top());
    }
    case 'I': s.top() = wrap16(s.top() + 1); return write_number(s.top());
    case 'D': s.top() = wrap16(s.top() - 1); return write_number(s.top());
    case 'N': s.top() = wrap16(-s.top()); return write_number(s.top());
    case '%': {
        int n = s.top();
        // The argument number is replaced by that argument's length, which is 0 for a missing
        // argument. A number outside 0..9 stays on the stack after the report.
        if (n >= 0 && n <= 9) s.top() = static_cast<std::int16_t>(argument_text(n).size());
        else report_error(as, 0, ERR_MACRO_PARAM_RANGE);
        return write_number(s.top());
    }
    default: return {};
    }
}

// Runs the directive `d` (one of directive_chars but the argument digits,
// which run reads in place) at position p.
void Expansion::run_directive(int p, std::uint8_t d, int& length, std::string& replacement) {
    length = 2;
    switch (d) {
    case 'Z': return;
    case '\\': replacement = "\\"; return;
    // Only this directive can be longer than two characters. Its replacement stays empty, so the
    // number goes to the stack and vanishes from the line.
    case 'L': length = literal(p); return;
    case '"': replacement = substring(); return;
    case '?': case '@': case '.': case '<': case '$': case '=': case 'U': case 'O': case 'A':
    case 'R': case 'S': case '+': case '-': case '*': case '/': case 'I': case 'D': case 'N':
    case '%':
        replacement = stack_directive(d);
        return;
    default:
        return;
    }
}

void Expansion::run() {
    SourceState& s = as.source;
    int p = 1;
    while (p < s.line_length) {
        // The next backslash before the line's last character.
        auto span = static_cast<std::size_t>(s.line_length - p);
        std::size_t found = byte_scan::find(&s.source_line[static_cast<std::size_t>(p)], span, '\\');
        if (found == span) break;
        p += static_cast<int>(found);
        // Errors of a directive point at its backslash.
        as.token.line_position = p;
        std::uint8_t d = ascii_upper(s.source_line[p + 1]);
        if (!is_directive(d)) {
            report_error(as, 0, ERR_UNKNOWN_MACRO_DIRECTIVE);
            p += 1;
            continue;
        }
        if (d == 'T' || d == 'F') {
            // These two are handled before the `active` test; otherwise an inactive line could
            // never become active again.
            active = d == 'T' ? as.driver.assembling : !as.driver.assembling;
            d = 'Z';  // replaced by nothing
        } else if (!active) {
            p += 2;  // an inactive directive stays as it stands
            continue;
        }
        int length = 2;
        std::string computed;
        std::string_view replacement;
        if (d >= '0' && d <= '9') {
            replacement = argument_text(d - '0');  // read in place from the argument pool
        } else {
            run_directive(p, d, length, computed);
            replacement = computed;
        }
        // For example, a line of 20 with a two-character directive replaced by five characters
        // becomes 23. When the result would be too long the directive stays in the line, but its
        // effect on the stack has already happened.
        int new_length = s.line_length - length + static_cast<int>(replacement.size());
        if (new_length > MAX_LINE_LENGTH) {
            report_error(as, 0, ERR_LINE_TOO_LONG);
            p += length;
            continue;
        }
        // Move the rest of the line, the end marker included, then insert.
        std::memmove(&s.source_line[static_cast<std::size_t>(p) + replacement.size()],
                     &s.source_line[static_cast<std::size_t>(p + length)],
                     static_cast<std::size_t>(s.line_length + 2 - (p + length)));
        // An empty view may hold a null pointer, which must not be given to memcpy.
        if (!replacement.empty()) {
            std::memcpy(&s.source_line[static_cast<std::size_t>(p)], replacement.data(), replacement.size());
        }
        s.line_length = new_length;
        if (as.facts_record.out) facts_replacement(as, p, length, static_cast<int>(replacement.size()), d >= '0' && d <= '9' ? d - '0' : -1);
        // Continues behind the inserted text, so a backslash that came from an argument or from
        // "\\" is not expanded again: "\\1" ends as "\1".
        p += static_cast<int>(replacement.size());
    }
}

}  // namespace

void expand_macro_line(Assembler& as) {
    as.token.line_position = 1;
    as.token.token_length = 0;
    if (as.facts_record.out) facts_expansion_start(as);
    Expansion expansion{as};
    expansion.run();
}

// Measures the directive at the 0-based position p without running it; 0 means there is none. The
// length of \L must agree with Expansion::literal, optional full stop included: "\L12." gives 5 in
// both, and "\L" without digits gives 2.
std::size_t macro_directive_length(std::string_view text, std::size_t p) {
    if (p + 1 >= text.size() || text[p] != '\\') return 0;
    auto d = ascii_upper(static_cast<std::uint8_t>(text[p + 1]));
    if (!is_directive(d)) return 0;
    if (d != 'L') return 2;
    std::size_t q = p + 2;
    while (q < text.size() && is_digit_char(static_cast<std::uint8_t>(text[q]))) q += 1;
    if (q > p + 2 && q < text.size() && text[q] == '.') q += 1;
    return q - p;
}

}  // namespace tms7
