// The directive summaries, taken from the manual's description of each.
#include "lsp/knowledge_directives.h"

#include <array>

#include "lsp/knowledge_text.h"

namespace tms7::lsp {

namespace {

// Listing controls share their way of counting.
#define COUNTING " They take `+` or `-` and count: each `-` needs a `+` to undo it, so they nest in include files and macros."

// Rows must stay in ascending order of name by character code, so `=` (3DH) comes before `ASEG` (A
// is 41H). The size 43 is written out: one row more does not compile, and one row fewer leaves a
// last row with an empty name, which the order check below rejects. COUNTING is a macro because
// only adjacent literals are joined into one constant. In the snippets `${1:expr}` is a field to
// fill in, and `${1|+,-|}` offers a choice of the two signs.
constexpr std::array<DirectiveInfo, 43> DIRECTIVES = {{
    {"=", "expr", "The same as EQU: `SIZE = 40` is `SIZE EQU 40`.", "= ${1:expr}"},
    {"ASEG", "", "Continues in the absolute segment (location counter of its own). Every module starts in the "
     "absolute segment at location 0.", ""},
    {"BES", "n", "Reserves n bytes; the label names the address after the block.", "BES ${1:n}"},
    {"BSS", "n", "Reserves n bytes (no data); the label names the first.", "BSS ${1:n}"},
    {"BYTE", "expr,...", "One byte each (-128..255). The values may be relocatable or external (the linker fills "
     "them in).", "BYTE ${1:expr}"},
    {"COMMON", "name[(n)]", "A common segment: the parts of all modules overlay at one address.",
     "COMMON ${1:name}"},
    {"DATA", "expr,...", "Two bytes each, high byte first (-32768..65535). The values may be relocatable or "
     "external (the linker fills them in).", "DATA ${1:expr}"},
    {"DEFINE", "expr", "The label becomes an absolute constant that stays defined in the later modules of the "
     "source.", "DEFINE ${1:expr}"},
    {"ELSE", "", "Starts the lines assembled when the IF's value is 0; optional, between IF and ENDIF.", ""},
    {"END", "[start]", "Ends the source (anything after it is not read); start is the program's start address.",
     "END ${1:start}"},
    {"ENDIF", "", "Ends the lines of an IF (and of its ELSE).", ""},
    {"ENDMAC", "", "Ends a macro definition started by MACRO.", ""},
    {"ENDMOD", "[start]", "Ends a module; another module of the same source may follow; start is the program's "
     "start address. At ENDMOD all symbols of the module are forgotten except those made by DEFINE and the "
     "macros.", "ENDMOD ${1:start}"},
    {"EQU", "expr", "The line's label (required) := expr, for good (a second definition is `Duplicate label`).",
     "EQU ${1:expr}"},
    {"EVEN", "", "Makes the location counter even (a label on the line keeps the odd location).", ""},
    {"EXTERN", "name[(n,...)],...", "Names symbols that another module defines.", "EXTERN ${1:name}"},
    {"IF", "expr, or 'a'='b', 'a'<>'b'", "Assembles the lines up to ELSE or ENDIF when the value is not 0. The "
     "expression must be absolute and its symbols defined on earlier lines (IF needs its value in the first "
     "pass). The string form compares two strings exactly, case included: `IF '\\1'=''` is true when argument 1 "
     "is empty.", "IF ${1:expr}"},
    {"LOCSYM", "+ or -", "Writes every later label into the object file as a local symbol (like option S), or "
     "stops it." COUNTING, "LOCSYM ${1|+,-|}"},
    {"LONG", "expr,...", "Four bytes each, high byte first. The values may be relocatable or external (the linker "
     "fills them in).", "LONG ${1:expr}"},
    {"LSTCND", "+ or -", "A listing control: while on, lines of false IF branches (and the IF, ELSE, ENDIF that "
     "bound them) are left out; initially off." COUNTING, "LSTCND ${1|+,-|}"},
    {"LSTCOD", "+ or -", "A listing control: while on, bytes beyond the fourth of a statement are listed on "
     "continuation lines; initially on." COUNTING, "LSTCOD ${1|+,-|}"},
    {"LSTEXP", "+ or -", "A listing control: while on, lines produced by macro expansions are listed; initially "
     "on." COUNTING, "LSTEXP ${1|+,-|}"},
    {"LSTFOR", "+ or -", "A listing control: while on, the source field is formatted in columns (option F); "
     "initially off." COUNTING, "LSTFOR ${1|+,-|}"},
    {"LSTMAC", "+ or -", "A listing control: while on, lines of macro definitions are listed; initially on."
     COUNTING, "LSTMAC ${1|+,-|}"},
    {"LSTOUT", "+ or -", "A listing control: while on, lines are listed at all (the LSTOUT lines themselves are "
     "not); initially on." COUNTING, "LSTOUT ${1|+,-|}"},
    {"LSTPAG", "+ or -", "A listing control: while on, the listing is paged (option P=nn, PAGSIZ); initially off."
     COUNTING, "LSTPAG ${1|+,-|}"},
    {"LSTWID", "+ or -", "A listing control: while on, include level and line within the file are shown (option "
     "W); initially off." COUNTING, "LSTWID ${1|+,-|}"},
    {"LSTXRF", "", "Symbol table and cross reference on (like option X), for the rest of the run.", ""},
    {"MACRO", "#name", "Starts a macro definition, ended by ENDMAC; a statement `#NAME arg0,arg1,...` in the "
     "operation field calls it, and its body lines are assembled in place of the call, each after its "
     "backslash directives have been replaced.", "MACRO #${1:NAME}"},
    {"MODULE", "name[(type)]", "Starts a library module: the linker takes it only when another module uses one "
     "of its PUBLIC symbols.", "MODULE ${1:name}"},
    {"NAME", "name[(type)]", "Starts a program module named name; must be the module's first statement (only "
     "listing controls may precede it); type 0..255 goes into the object file (default 0).", "NAME ${1:name}"},
    {"ORG", "expr", "Sets the location counter: an absolute address in ASEG, an offset (`$+10`, a label) in a "
     "relocatable segment.", "ORG ${1:expr}"},
    {"PAGE", "", "Starts a new page of a paged listing.", ""},
    {"PAGSIZ", "n", "Paged listing with n lines per page (10..150).", "PAGSIZ ${1:n}"},
    {"PSTITL", "'text'", "The page subtitle; PSTITL also starts a new page.", "PSTITL '${1:text}'"},
    {"PTITL", "'text'", "The page title; PTITL also starts a new page.", "PTITL '${1:text}'"},
    {"PUBLIC", "name[(n,...)],...", "Makes labels of this module known to other modules; the numbers 0..255 of "
     "the optional type list go into the object file.", "PUBLIC ${1:name}"},
    {"RSEG", "name[(n)]", "Continues in the relocatable segment name, where it stopped; the first RSEG of a name "
     "declares it, n (0..31) is passed to the linker (its alignment).", "RSEG ${1:name}"},
    {"SET", "expr", "The label := expr; may be set again.", "SET ${1:expr}"},
    {"STACK", "name[(n)]", "A stack segment: like RSEG.", "STACK ${1:name}"},
    {"STITL", "'text'", "The page subtitle.", "STITL '${1:text}'"},
    {"TEXT", "'string' or -'string'", "The characters, one byte each; with `-`, the last byte is negated (a two's "
     "complement end mark).", "TEXT '${1:string}'"},
    {"TITL", "'text'", "The page title.", "TITL '${1:text}'"},
}};

#undef COUNTING

// Evaluated at compile time. Comparing neighbours is enough, since the order of strings is
// transitive: if every pair is in order, the whole table is.
constexpr bool directives_sorted() {
    // Starts at 1 because each step looks back at row i - 1.
    for (std::size_t i = 1; i < DIRECTIVES.size(); ++i) {
        // The comparison is strict, so a name entered twice fails as well as one out of place. A
        // name that begins another comes first: `END`, `ENDIF`, `ENDMAC`, `ENDMOD`.
        if (!(DIRECTIVES[i - 1].name < DIRECTIVES[i].name)) return false;
    }
    return true;
}
// A misplaced row stops the build here instead of showing up as a wrongly ordered table at run
// time.
static_assert(directives_sorted());

}  // namespace

// The span views the constant table itself, so it and the strings in its rows stay valid for the
// whole run and nothing has to be freed.
std::span<const DirectiveInfo> directive_table() { return DIRECTIVES; }

// A plain scan that does not depend on the order of the rows; with so few of them a search by
// halves would gain little. The pointer leads into the constant table: callers never own it and
// may keep it.
const DirectiveInfo* find_directive(std::string_view name) {
    for (const DirectiveInfo& d : DIRECTIVES) {
        // The table spells its names in upper case while source lines may not, so `rseg` has to
        // find `RSEG`.
        if (same_ignoring_case(d.name, name)) return &d;
    }
    // Null is an ordinary answer, given for a label or an instruction mnemonic; callers must test
    // for it before using the row.
    return nullptr;
}

// Renders the row that find_directive returns. The heading shows the table's spelling, not the one
// passed in, so `org` is shown as **ORG** expr.
std::optional<std::string> directive_hover(std::string_view name) {
    const DirectiveInfo* d = find_directive(name);
    if (d == nullptr) return std::nullopt;
    // The name is a string_view, which has to become a std::string before it can be joined to the
    // literals.
    std::string md = "**" + std::string(d->name) + "**";
    // Skipped for a directive without operands, so that ENDIF gives `**ENDIF**` with no blank
    // trailing after it.
    if (!d->operands.empty()) md += " " + std::string(d->operands);
    // The empty line makes the summary a markdown paragraph of its own; without it the text would
    // run on in the heading's line.
    md += "\n\n" + std::string(d->summary) + "\n";
    return md;
}

// Builds the entries in table order, copying the text out of each row, so the result does not
// refer back to the table.
std::vector<CompletionEntry> directive_completions() {
    std::vector<CompletionEntry> entries;
    for (const DirectiveInfo& d : DIRECTIVES) {
        if (d.name == "=") continue;  // not a word to complete
        CompletionEntry e;
        e.label = std::string(d.name);
        e.kind = CompletionKind::directive;
        // For ORG this is `ORG expr`; a directive without operands, such as EVEN, has nothing to
        // show beyond its label and gets the plain word instead.
        e.detail = d.operands.empty() ? "directive" : std::string(d.name) + " " + std::string(d.operands);
        e.documentation = std::string(d.summary);
        // Tells the reader of the entry whether insert_text holds `${...}` fields or literal text.
        // It must agree with the choice on the next line, which reads it, so the two assignments
        // keep this order.
        e.snippet = !d.snippet.empty();
        // ORG inserts `ORG ${1:expr}`, while EVEN, whose snippet is empty, inserts just its name.
        e.insert_text = e.snippet ? std::string(d.snippet) : std::string(d.name);
        // The entry is given away here, so nothing may read it after this line.
        entries.push_back(std::move(e));
    }
    return entries;
}

}  // namespace tms7::lsp
