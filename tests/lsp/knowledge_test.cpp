// What the language server knows of the language: instruction forms against
// what the assembler really emits, flags, directive summaries, registers of
// two parts, the field at the cursor, snippets and macro signatures, and the
// texts of symbols and macros.
#include "lsp/knowledge.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "keywords/keywords.h"
#include "object/object_records.h"
#include "support/assembly_run.h"

namespace tms7::lsp {
namespace {

// The code bytes the assembler emits for one statement.
std::string assembled_code(const std::string& statement, int& exit_code) {
    // The blanks before the statement keep its mnemonic out of the label field, and END closes the
    // source. The exit code goes back to the caller, since a statement that fails may leave no
    // code to compare.
    auto run = testing::assemble({{"PROG.zsx", "        " + statement + "\n        END\n"}}, "PROG,PROG,PROG");
    exit_code = run.exit_code;
    std::string code;
    scan_records(run.file("PROG.r12"), [&](const Record& r) {
        // Bytes count if their record is complete and its tag lies between TAG_ABSOLUTE_BYTE and
        // TAG_ABSOLUTE_LONG, which relies on the order of these constants. Code in records with
        // other tags would be missing from the result and show up as a wrong length in the caller.
        if (r.complete() && r.tag_byte >= TAG_ABSOLUTE_BYTE && r.tag_byte <= TAG_ABSOLUTE_LONG) code += r.code;
        return true;
    });
    return code;
}

// Operands for a form's placeholders that every instruction accepts.
std::string sample_operand(const std::string& placeholder, InstructionForm form) {
    if (placeholder == "Rs") return "R3";
    if (placeholder == "Rd") return "R4";
    if (placeholder == "Rn") return "R7";
    if (placeholder == "Pn") return "P5";
    // MOVD loads a register pair and takes a 16-bit constant; the other immediate forms take 8
    // bits, which 1234H would not fit.
    if (placeholder == "%n") return form == FORM_MOVD_IMMEDIATE ? "%1234H" : "%5";
    if (placeholder == "%n(B)") return "%1234H(B)";
    if (placeholder == "@addr") return "@1234H";
    if (placeholder == "@addr(B)") return "@1234H(B)";
    if (placeholder == "*Rn") return "*R7";
    // A jump needs a target, and $ gives one without a label in the one-statement source.
    if (placeholder == "rel") return "$";
    if (placeholder == "n") return "5";
    return placeholder;  // A, B, ST
}

// Every form of every instruction, written out and assembled: the hover
// finds that one form, and its opcode and length are the assembler's.
TEST(KnowledgeInstructions, EveryFormAgreesWithTheAssembler) {
    int forms = 0;
    for (const InstructionRow& row : instruction_table) {
        for (const WrittenForm& form : written_forms(row)) {
            std::string operands;
            for (const std::string& p : form.placeholders) {
                // Commas join the operands without blanks, because a blank would end the operand
                // field and turn the rest into a comment.
                operands += (operands.empty() ? "" : ",") + sample_operand(p, form.form);
            }
            std::string statement = std::string(row.mnemonic) + (operands.empty() ? "" : " " + operands);
            int exit_code = 0;
            std::string code = assembled_code(statement, exit_code);
            ASSERT_EQ(exit_code, 0) << statement;
            // The trailing comment must not disturb the choice of the form, also for instructions
            // without operands, where the text is nothing but two blanks and the comment.
            auto hover = instruction_hover(row.mnemonic, operands + "  a comment");
            ASSERT_TRUE(hover.has_value()) << statement;
            ASSERT_TRUE(hover->determined) << statement;
            ASSERT_EQ(hover->forms.size(), 1u) << statement;
            const WrittenForm& found = hover->forms[0];
            EXPECT_EQ(found.text, form.text) << statement;
            EXPECT_EQ(static_cast<int>(code.size()), found.size) << statement;
            ASSERT_FALSE(code.empty()) << statement;
            // A plain char may be signed, so opcodes from 80H up would compare as negative numbers
            // without the cast.
            EXPECT_EQ(static_cast<std::uint8_t>(code[0]), found.opcode) << statement;
            ++forms;
        }
    }
    EXPECT_GT(forms, 270);
}

// The manual's table of every form gives the same lengths, opcodes and cycles.
TEST(KnowledgeInstructions, EveryFormOfTheManualsTable) {
    std::ifstream in(std::string(TMS7_SOURCE_DIR) + "/docs/manual.md");
    std::string line;
    std::set<std::string> listed;
    int rows = 0;
    while (std::getline(in, line)) {
        // | `ADD %n,Rd` | `ADD %5,R4` | 78 05 04 | 3 | 9 |
        if (line.rfind("| `", 0) != 0) continue;
        std::vector<std::string> cells;
        std::stringstream cut(line.substr(1));
        std::string cell;
        while (std::getline(cut, cell, '|')) cells.push_back(cell.substr(1, cell.size() - 2));
        // Other tables may begin with a code cell too. A row of forms has at least five cells and
        // a second cell in backquotes, and its example must start with a known mnemonic.
        if (cells.size() < 5 || cells[1].empty() || cells[1][0] != '`') continue;
        std::string form = cells[0].substr(1, cells[0].size() - 2);
        std::string example = cells[1].substr(1, cells[1].size() - 2);
        std::size_t blank = example.find(' ');
        std::string mnemonic = example.substr(0, blank);
        if (find_instruction(mnemonic) == nullptr) continue;
        auto hover = instruction_hover(mnemonic, blank == std::string::npos ? "" : example.substr(blank + 1));
        ASSERT_TRUE(hover && hover->determined) << example;
        const WrittenForm& f = hover->forms[0];
        if (form.rfind("TRAP n", 0) != 0) {
            EXPECT_EQ(f.text, form) << example;
        }
        EXPECT_EQ(std::to_string(f.size), cells[3]) << example;
        // A second count stands for a branch that is taken, and 0 means there is none: 13 and 15
        // are written 13/15, a lone 9 as 9.
        std::string cycles = std::to_string(f.cycles);
        if (f.cycles_taken != 0) cycles += "/" + std::to_string(f.cycles_taken);
        EXPECT_EQ(cycles, cells[4]) << example;
        // The form's code keeps names for its operands, as in 78 n Rd, while the manual shows
        // bytes, as in 78 05 04; the first two digits, the opcode, are what both have in common.
        EXPECT_EQ(f.code.substr(0, 2), cells[2].substr(0, 2)) << example;
        listed.insert(f.text);
        ++rows;
    }
    EXPECT_GT(rows, 270);
    // The loop above proves that the rows of the manual agree with the table; this one goes the
    // other way and finds forms the manual leaves out.
    for (const InstructionRow& row : instruction_table) {
        for (const WrittenForm& f : written_forms(row)) {
            if (f.form != FORM_TRAP) {
                EXPECT_TRUE(listed.count(f.text)) << f.text << " is not in the manual";
            }
        }
    }
}

// The cycles field holds for a branch not taken and the taken field for one that is; taken is 0
// where the instruction has no such choice. JNZ has 5 and 7, while JMP, which jumps in any case,
// has 7 and 0.
struct HoverCase {
    const char* mnemonic;
    const char* operands;
    const char* form;  // the one form
    const char* code;
    int size;
    int cycles;
    int taken;
};

TEST(KnowledgeInstructions, FormCodeAndCyclesOfStatements) {
    // A and B can stand as registers 0 and 1 in the code: ADD A,R4 gives 48 00 Rd and ADD B,B
    // gives 38 01. The opcode of TRAP holds its number, FFH less 23 being E8H. In the CMP case the
    // doubled quote and the comma belong to the string, so A is the second operand.
    const HoverCase cases[] = {
        {"mov", "%>12,R5", "MOV %n,Rd", "72 n Rd", 3, 9, 0},
        {"MOV", "A,B", "MOV A,B", "C0", 1, 6, 0},
        {"ADD", "A,R4", "ADD A,Rd", "48 00 Rd", 3, 10, 0},
        {"ADD", "B,B", "ADD B,B", "38 01", 2, 8, 0},
        {"MOVP", "%'X',P5", "MOVP %n,Pn", "A2 n Pn", 3, 11, 0},
        {"MOVP", "P6,B", "MOVP Pn,B", "91 Pn", 2, 8, 0},
        {"LDA", "@TABLE(B)", "LDA @addr(B)", "AA hi lo", 3, 13, 0},
        {"BR", "*R12", "BR *Rn", "9C Rn", 2, 9, 0},
        {"MOVD", "%TABLE(B),R5", "MOVD %n(B),Rd", "A8 hi lo Rd", 4, 17, 0},
        {"MOVD", "R3,R5", "MOVD Rs,Rd", "98 Rs Rd", 3, 14, 0},
        {"BTJZP", "%4,P2,LOOP", "BTJZP %n,Pn,rel", "A7 n Pn rel", 4, 13, 15},
        {"DJNZ", "B,LOOP", "DJNZ B,rel", "CA rel", 2, 7, 9},
        {"JNZ", "LOOP", "JNZ rel", "E6 rel", 2, 5, 7},
        {"JMP", "LOOP", "JMP rel", "E0 rel", 2, 7, 0},
        {"PUSH", "ST", "PUSH ST", "0E", 1, 6, 0},
        {"TRAP", "23", "TRAP n", "E8", 1, 14, 0},
        {"nop", "anything after NOP is a comment", "NOP", "00", 1, 5, 0},
        {"CMP", "'IT''S,',A", "CMP Rs,A", "1D Rs", 2, 8, 0},
    };
    for (const HoverCase& c : cases) {
        auto h = instruction_hover(c.mnemonic, c.operands);
        ASSERT_TRUE(h && h->determined) << c.mnemonic << " " << c.operands;
        const WrittenForm& f = h->forms[0];
        EXPECT_EQ(f.text, c.form);
        EXPECT_EQ(f.code, c.code) << c.form;
        EXPECT_EQ(f.size, c.size) << c.form;
        EXPECT_EQ(f.cycles, c.cycles) << c.form;
        EXPECT_EQ(f.cycles_taken, c.taken) << c.form;
        EXPECT_NE(h->markdown.find("**" + std::string(c.form) + "**"), std::string::npos) << h->markdown;
    }
}

std::vector<std::string> form_texts(const InstructionHover& h) {
    std::vector<std::string> out;
    for (const WrittenForm& f : h.forms) out.push_back(f.text);
    return out;
}

// Operands that stop short leave the forms they can become; operands no form
// takes list them all; a word that is no mnemonic has no hover.
TEST(KnowledgeInstructions, CandidateFormsOfUnfinishedOperands) {
    auto mov_a = instruction_hover("MOV", "A");
    ASSERT_TRUE(mov_a);
    EXPECT_FALSE(mov_a->determined);
    EXPECT_EQ(form_texts(*mov_a), (std::vector<std::string>{"MOV A,Rd", "MOV A,B", "MOV A,A"}));
    // The comma closes the first operand as a port, which leaves the two forms that read one.
    auto movp = instruction_hover("MOVP", "P5,");
    ASSERT_TRUE(movp);
    EXPECT_EQ(form_texts(*movp), (std::vector<std::string>{"MOVP Pn,A", "MOVP Pn,B"}));
    // The open bracket is enough: a single form of LDA has one after the address, so the choice is
    // determined before the operand is complete.
    auto lda = instruction_hover("LDA", "@T(");
    ASSERT_TRUE(lda);
    EXPECT_TRUE(lda->determined);
    EXPECT_EQ(lda->forms[0].text, "LDA @addr(B)");
    auto none = instruction_hover("LDA", "R5");
    // Operands that fit nowhere still give a hover, with fits false and all three forms of LDA to
    // choose from. An empty optional is for words that are no instructions, such as the directive
    // EQU below.
    ASSERT_TRUE(none);
    EXPECT_FALSE(none->fits);
    EXPECT_EQ(none->forms.size(), 3u);
    EXPECT_NE(none->markdown.find("no form takes these operands"), std::string::npos);
    auto empty = instruction_hover("BTJO", "");
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->forms.size(), 12u);
    EXPECT_FALSE(instruction_hover("EQU", "5"));
    EXPECT_FALSE(instruction_hover("MOVE", "A,B"));
}

TEST(KnowledgeInstructions, FlagsOfInstructions) {
    struct Case {
        const char* mnemonic;
        const char* operands;
        const char* flags;
    };
    // Flags belong to the form and not to the mnemonic: PUSH A sets them from the value, while
    // PUSH ST changes none. POP ST and RETI take them from the stack.
    const Case cases[] = {
        {"ADD", "R3,A", "C: carry out of bit 7 · N: bit 7 of the result · Z: 1 when the result is 0"},
        {"CMP", "%5,A", "C: 1 unless a borrow occurred (d >= s, unsigned) · N: bit 7 of the result · Z: 1 when the result is 0"},
        {"MOV", "A,B", "C: 0 · N: bit 7 of the result · Z: 1 when the result is 0"},
        {"MPY", "R3,A", "C: 0 · N: bit 15 of the 16-bit result · Z: 1 when the result's high byte is 0"},
        {"RRC", "A", "C: the old bit 0 · N: bit 7 of the result · Z: 1 when the result is 0"},
        {"SETC", "", "C: 1 · N: 0 · Z: 1"},
        {"DJNZ", "R5,L", "none changed"},
        {"PUSH", "ST", "none changed"},
        {"PUSH", "A", "C: 0 · N: bit 7 of the result · Z: 1 when the result is 0"},
        {"POP", "ST", "C, N and Z loaded from the stack with the status register"},
        {"RETI", "", "C, N and Z loaded from the stack with the status register"},
    };
    for (const Case& c : cases) {
        auto h = instruction_hover(c.mnemonic, c.operands);
        ASSERT_TRUE(h && h->determined) << c.mnemonic;
        EXPECT_EQ(flags_text(h->forms[0].flags), c.flags) << c.mnemonic << " " << c.operands;
        EXPECT_NE(h->markdown.find(c.flags), std::string::npos) << h->markdown;
    }
}

TEST(KnowledgeInstructions, SnippetsOfEveryForm) {
    std::vector<CompletionEntry> entries = mnemonic_completions();
    auto find = [&](const std::string& label) -> const CompletionEntry* {
        for (const CompletionEntry& e : entries) {
            if (e.label == label) return &e;
        }
        return nullptr;
    };
    struct Case {
        const char* label;
        const char* insert;
    };
    // Marks such as %, @, * and (B) and fixed registers stay outside the placeholders, so the
    // editor stops just at the parts to be filled in.
    const Case cases[] = {
        {"ADD Rs,Rd", "ADD ${1:Rs},${2:Rd}"},   {"ADD %n,A", "ADD %${1:n},A"},
        {"ADD A,Rd", "ADD A,${1:Rd}"},          {"LDA @addr(B)", "LDA @${1:addr}(B)"},
        {"BR *Rn", "BR *${1:Rn}"},              {"BTJOP %n,Pn,rel", "BTJOP %${1:n},${2:Pn},${3:rel}"},
        {"MOVD %n(B),Rd", "MOVD %${1:n}(B),${2:Rd}"}, {"NOP", "NOP"},
        {"TRAP n", "TRAP ${1:n}"},
    };
    for (const Case& c : cases) {
        const CompletionEntry* e = find(c.label);
        ASSERT_NE(e, nullptr) << c.label;
        EXPECT_EQ(e->insert_text, c.insert);
        // Text without a placeholder must go out as plain text, so the flag has to follow the
        // presence of a $.
        EXPECT_EQ(e->snippet, std::string(c.insert).find('$') != std::string::npos);
        EXPECT_EQ(e->kind, CompletionKind::mnemonic);
    }
    // The filter text is the bare mnemonic, so typing ADD finds this form whatever its operands.
    // The sort text overrides the order of the labels, in which ADD A,Rd would come before ADD
    // Rs,A.
    EXPECT_EQ(find("ADD Rs,Rd")->filter_text, "ADD");
    EXPECT_LT(find("ADD Rs,A")->sort_text, find("ADD A,Rd")->sort_text);
}

// Every directive of the keyword table has a summary, and no summary names a
// word the assembler does not know.
TEST(KnowledgeDirectives, EveryDirectiveHasASummary) {
    std::set<std::string> directives;
    for (const Keyword& k : keyword_table) {
        // The range test depends on the instruction classes lying together between KC_JUMP and
        // KC_TRAP; a directive class placed among them would be skipped here and show up in the
        // count of 42 below.
        bool instruction = k.keyword_class == KC_NO_OPERAND || (k.keyword_class >= KC_JUMP && k.keyword_class <= KC_TRAP);
        if (instruction || k.keyword_name[0] == '.') continue;
        // Names are padded with blanks to six characters, so the length is given and the padding
        // cut off. For a name of blanks alone, find_last_not_of gives npos, and npos + 1 is 0,
        // which empties the string.
        std::string name(k.keyword_name, 6);
        name.erase(name.find_last_not_of(' ') + 1);
        directives.insert(name);
        auto hover = directive_hover(name);
        ASSERT_TRUE(hover) << name;
        EXPECT_EQ(hover->rfind("**" + name + "**", 0), 0u) << *hover;
        // The heading alone is four characters longer than the name, so this bound asks for real
        // text after it.
        EXPECT_GT(hover->size(), name.size() + 20) << name;
    }
    EXPECT_EQ(directives.size(), 42u);
    for (const DirectiveInfo& d : directive_table()) {
        EXPECT_TRUE(d.name == "=" || directives.count(std::string(d.name))) << d.name;
    }
    EXPECT_TRUE(directive_hover("rseg"));
    EXPECT_NE(directive_hover("=")->find("EQU"), std::string::npos);
    EXPECT_FALSE(directive_hover("MOV"));
    EXPECT_EQ(directive_completions().size(), 42u);
}

TEST(KnowledgeDirectives, SnippetsOfOperands) {
    std::map<std::string, CompletionEntry> by_label;
    // The list is a temporary that ends with the loop, so the map keeps copies. A missing label
    // would yield an empty entry from the map and fail the comparison of its insert text.
    for (CompletionEntry& e : directive_completions()) by_label[e.label] = e;
    EXPECT_EQ(by_label["RSEG"].insert_text, "RSEG ${1:name}");
    // The bars make a choice: the editor offers + and - instead of free text.
    EXPECT_EQ(by_label["LSTCOD"].insert_text, "LSTCOD ${1|+,-|}");
    EXPECT_EQ(by_label["TITL"].insert_text, "TITL '${1:text}'");
    EXPECT_EQ(by_label["MACRO"].insert_text, "MACRO #${1:NAME}");
    EXPECT_FALSE(by_label["ASEG"].snippet);
    EXPECT_EQ(by_label["ASEG"].insert_text, "ASEG");
}

// Register words as the scanner reads them, and the names of two parts.
TEST(KnowledgeRegisters, RegisterWordsAndTheirHovers) {
    struct Case {
        const char* word;
        bool valid;
        RegisterSpace space;
        int number;
    };
    // A and B are registers 0 and 1 of the register file. A number with a leading zero, above 255
    // or followed by a letter makes the word no register.
    const Case cases[] = {
        {"R0", true, RegisterSpace::register_file, 0},   {"r255", true, RegisterSpace::register_file, 255},
        {".R12", true, RegisterSpace::register_file, 12}, {"P9", true, RegisterSpace::peripheral_file, 9},
        {".p4", true, RegisterSpace::peripheral_file, 4}, {"a", true, RegisterSpace::register_file, 0},
        {"B", true, RegisterSpace::register_file, 1},    {"R05", false, {}, 0},
        {"R256", false, {}, 0},                           {"R1A", false, {}, 0},
        {"RX", false, {}, 0},                             {"PUSH", false, {}, 0},
    };
    for (const Case& c : cases) {
        auto w = register_word(c.word);
        ASSERT_EQ(w.has_value(), c.valid) << c.word;
        if (!w) continue;
        EXPECT_EQ(w->space, c.space) << c.word;
        EXPECT_EQ(w->number, c.number) << c.word;
    }
    EXPECT_NE(register_hover("R0", "")->find("the same as A"), std::string::npos);
    EXPECT_NE(register_hover("R200", "TMS7000")->find("Beyond the register file of the TMS7000 (R0-R127)"),
              std::string::npos);
    // R200 is beyond the end of one chip and within another, so the warning must follow the chip.
    EXPECT_EQ(register_hover("R200", "TMS7002")->find("Beyond"), std::string::npos);
    EXPECT_NE(register_hover("ST", "")->find("status register"), std::string::npos);
    EXPECT_FALSE(register_hover("LOOP", ""));
}

TEST(KnowledgeRegisters, PeripheralNamesOfTwoParts) {
    struct Case {
        const char* word;
        const char* chip;
        const char* expected;  // in the hover; null: no hover
    };
    // One port has different names on different chips: P2 is T1DATA on the TMS7000 but IOCNT1 on
    // the TMS70C02, whose name may be given in lower case. A port's address is 0100H plus its
    // number, so P26, which is 1AH, lies at 011AH.
    const Case cases[] = {
        {"P0", "TMS7000", "on the TMS7000 IOCNT0"},
        {"P2", "", "on the TMS7000 T1DATA"},
        {"P2", "tms70c02", "on the TMS70C02 IOCNT1"},
        {"P17", "TMS7001", "SMODE/SCTL0/SSTAT"},
        {"P17", "TMS70C02", "on the TMS70C02 T2LSB"},
        {"P17", "TMS7000", "not on chip on the TMS7000"},
        {"IOCNT0", "TMS7000", "P0 (address 0100H)"},
        {"txbuf", "TMS70C02", "P26 (address 011AH)"},
        {"IOCNT2", "TMS70C02", "(`IOCNT2 EQU P1`)"},
        {"IOCNT2", "TMS7000", nullptr},
    };
    for (const Case& c : cases) {
        auto h = register_hover(c.word, c.chip);
        if (c.expected == nullptr) {
            EXPECT_FALSE(h) << c.word << " " << c.chip;
            continue;
        }
        ASSERT_TRUE(h) << c.word << " " << c.chip;
        EXPECT_NE(h->find(c.expected), std::string::npos) << *h;
    }
    auto entries = register_completions("TMS70C02");
    bool found = false;
    for (const CompletionEntry& e : entries) {
        if (e.label == "T1CTL0") {
            found = true;
            // The list shows the chip's name for the port but inserts the port itself, which needs
            // no EQU in the source.
            EXPECT_EQ(e.insert_text, "P15");
            EXPECT_EQ(e.kind, CompletionKind::port);
        }
        EXPECT_NE(e.label, "T1DATA");  // a TMS7000 name
    }
    EXPECT_TRUE(found);
}

// The field at the end of the text before the cursor.
TEST(KnowledgeLines, FieldAtTheCursor) {
    struct Case {
        const char* before;
        LineField field;
        unsigned word_start;
        const char* operation;
        int operand;
    };
    // The word start is the offset of the word being typed; in %.LOW.MS that is MS, at 12. The
    // operation stays empty until its word is finished: after NOP the cursor is still in the
    // mnemonic, and one blank later in a comment, since NOP takes no operands. Brackets hide a
    // comma in PUBLIC X(1,2),Y, so Y is operand 1, but not in a macro call, where B in (A,B is
    // operand 1 already.
    const Case cases[] = {
        {"", LineField::label, 0, "", 0},
        {"LOO", LineField::label, 0, "", 0},
        {"LOOP", LineField::label, 0, "", 0},
        {"LOOP ", LineField::mnemonic, 5, "", 0},
        {"LOOP:", LineField::mnemonic, 5, "", 0},
        {"LOOP:AD", LineField::mnemonic, 5, "", 0},
        {"LOOP : AD", LineField::mnemonic, 7, "", 0},
        {"  ", LineField::mnemonic, 2, "", 0},
        {"  MO", LineField::mnemonic, 2, "", 0},
        {"  #PR", LineField::mnemonic, 2, "", 0},
        {"* MOV A,B", LineField::comment, 9, "", 0},
        {"*", LineField::comment, 1, "", 0},
        {"$inc", LineField::include, 1, "", 0},
        {"+X", LineField::none, 2, "", 0},
        {"LOOP+", LineField::none, 5, "", 0},
        {"  MOV ", LineField::operand, 6, "MOV", 0},
        {"  MOV R3,CO", LineField::operand, 9, "MOV", 1},
        {"  mov %.LOW.MS", LineField::operand, 12, "mov", 0},
        {"  MOV R3,R4 ", LineField::comment, 12, "MOV", 1},
        {"  MOV R3,R4 R", LineField::comment, 13, "MOV", 1},
        {"  NOP ", LineField::comment, 6, "NOP", 0},
        {"  NOP", LineField::mnemonic, 2, "", 0},
        {"  ENDMAC x", LineField::comment, 10, "ENDMAC", 0},
        {"  TEXT 'A B", LineField::string, 10, "TEXT", 0},
        {"  TEXT 'IT''S A", LineField::string, 14, "TEXT", 0},
        {"  TEXT 'IT''S',X", LineField::operand, 15, "TEXT", 1},
        {"  TEXT 'IT''S' X", LineField::comment, 16, "TEXT", 0},
        {"  CMP 'A,B',R", LineField::operand, 12, "CMP", 1},
        {"  PUBLIC X(1,2),Y", LineField::operand, 16, "PUBLIC", 1},
        {"SIZE =4", LineField::operand, 6, "=", 0},
        {"SIZE = 4", LineField::operand, 7, "=", 0},
        {"  FOO X", LineField::none, 7, "FOO", 0},
        {"  #PUT <1, 2>,X", LineField::operand, 14, "#PUT", 1},
        {"  #PUT <1, 2", LineField::operand, 11, "#PUT", 0},
        {"  #PUT A, B", LineField::comment, 11, "#PUT", 1},
        {"  #PUT (A,B", LineField::operand, 10, "#PUT", 1},
        {"  #PUT A,'X,Y", LineField::string, 12, "#PUT", 1},
    };
    for (const Case& c : cases) {
        CursorField f = cursor_field(c.before);
        EXPECT_EQ(f.field, c.field) << '"' << c.before << '"';
        EXPECT_EQ(f.word_start, c.word_start) << '"' << c.before << '"';
        EXPECT_EQ(f.operation, c.operation) << '"' << c.before << '"';
        EXPECT_EQ(f.operand_index, c.operand) << '"' << c.before << '"';
    }
}

TEST(KnowledgeLines, MacroSignatureAndActiveParameter) {
    FactMacro print;
    print.parameters = {"TEXT", "LEN"};
    struct Case {
        const char* before;
        int active;  // -1: no signature
    };
    // The > before B does not close the argument <A>B,C>, so the comma inside it counts as text.
    // After (1,2), the active index is 2 although the macro has just the parameters 0 and 1: the
    // index is not cut back to the last one.
    const Case cases[] = {
        {"  #PRINT ", 0},
        {"  #PRINT 'A,B'", 0},
        {"  #PRINT 'A,B',", 1},
        {"  #PRINT 'IT''S,',5", 1},
        {"  #PRINT <A, B>,", 1},
        {"  #PRINT <A>B,C>,", 1},
        {"  #PRINT (1,2),", 2},  // a call splits at every comma outside strings and brackets
        {"  #PRINT X,Y ", -1},   // the blank ends the arguments
        {"  #PRINT", -1},
        {"  #OTHER X,", -1},
        {"* #PRINT X,", -1},
    };
    for (const Case& c : cases) {
        auto sig = macro_signature("#PRINT", print, c.before);
        if (c.active < 0) {
            EXPECT_FALSE(sig) << c.before;
            continue;
        }
        ASSERT_TRUE(sig) << c.before;
        EXPECT_EQ(sig->active_parameter, c.active) << c.before;
        EXPECT_EQ(sig->label, "#PRINT TEXT,LEN");
        ASSERT_EQ(sig->parameters.size(), 2u);
        // The pairs are start and end offsets in the label, the end not included: in #PRINT
        // TEXT,LEN the second is 12 to 15.
        EXPECT_EQ(sig->label.substr(sig->parameters[1].first, sig->parameters[1].second - sig->parameters[1].first),
                  "LEN");
    }
    FactMacro bare;
    // Without parameter names the label is made of the numbered references in the macro's lines.
    // The doubled backslash in the second line must not count as one.
    bare.head = {"        MOV     %.HIGH.(\\0),\\1-1", "        MOV     %\\\\,\\1"};
    auto sig = macro_signature("#LOADW", bare, "  #LOADW 1234H,");
    ASSERT_TRUE(sig);
    EXPECT_EQ(sig->label, "#LOADW \\0,\\1");
    EXPECT_EQ(sig->active_parameter, 1);
}

TEST(KnowledgeSymbols, SymbolAndMacroTexts) {
    FactSymbol loop;
    loop.name = "LOOP";
    loop.kind = FactSymbolKind::label;
    loop.scope = FactScope::public_;
    loop.has_value = true;
    loop.value = 0x1234;
    loop.segment = "CODE";
    loop.definition = {0, 12, 1, 4};
    // The hover shows just the number of references, so empty ones will do.
    loop.references.resize(2);
    std::string h = symbol_hover(loop, "prog.zsx");
    EXPECT_NE(h.find("**LOOP**: label, public"), std::string::npos) << h;
    EXPECT_NE(h.find("Value 1234H (4660), relocatable: an offset in segment CODE"), std::string::npos) << h;
    EXPECT_NE(h.find("Defined in prog.zsx, line 12; used 2 times."), std::string::npos) << h;

    FactSymbol count;
    count.name = "COUNT";
    count.kind = FactSymbolKind::set;
    count.has_value = true;
    // Values are shown as 32-bit hexadecimal numbers, -1 as FFFFFFFFH, with a 0 in front when the
    // first digit is a letter, since a number in assembler source has to begin with a digit.
    count.value = -1;
    count.definition = {0, 3, 1, 5};
    FactSetValue here{0, {0, 5, 1, 5}, 10};
    EXPECT_NE(symbol_hover(count, "prog.zsx", &here).find("Value here 0AH (10), at the end 0FFFFFFFFH (-1)"),
              std::string::npos);

    FactSymbol ext;
    ext.name = "PUTS";
    ext.kind = FactSymbolKind::external;
    ext.scope = FactScope::external;
    EXPECT_NE(symbol_hover(ext, "").find("Never defined"), std::string::npos);

    FactMacro m;
    m.parameters = {"VALUE", "PAIR"};
    m.file = 0;
    m.first_line = 3;
    m.last_line = 6;
    m.head = {"        MACRO   #LOADW", "        MOV     %.HIGH.(\\0),\\1-1"};
    std::string mh = macro_hover("#LOADW", m, "prog.zsx");
    EXPECT_NE(mh.find("**#LOADW VALUE,PAIR**: macro, defined in prog.zsx, line 3-6"), std::string::npos) << mh;
    EXPECT_NE(mh.find("```\n        MACRO   #LOADW\n        MOV     %.HIGH.(\\0),\\1-1\n```"), std::string::npos);

    CompletionEntry mc = macro_completion("#LOADW", m);
    EXPECT_EQ(mc.insert_text, "#LOADW ${1:VALUE},${2:PAIR}");
    EXPECT_TRUE(mc.snippet);
    m.parameters = {"A$}"};
    // Both $ and } have a meaning in snippets, so the name A$} must be escaped to appear as it is.
    EXPECT_EQ(macro_completion("#LOADW", m).insert_text, "#LOADW ${1:A\\$\\}}");
    EXPECT_EQ(symbol_completion(loop).detail, "label 1234H (4660)");

    SourceFacts facts;
    facts.symbols = {loop, ext};
    facts.symbols.push_back(FactSymbol{});
    facts.symbols.back().name = "#LOADW";
    facts.symbols.back().kind = FactSymbolKind::macro;
    facts.symbols.push_back(FactSymbol{});
    facts.symbols.back().name = "prog";
    facts.symbols.back().kind = FactSymbolKind::module;
    // The macro entry points to its symbol by index: LOOP is 0, PUTS 1, #LOADW 2 and the module 3,
    // so the order of the lines above matters.
    m.symbol = 2;
    m.parameters.clear();
    facts.macros = {m};
    std::vector<std::string> labels;
    for (const CompletionEntry& e : fact_completions(facts)) labels.push_back(e.label);
    // #LOADW is both a symbol and a macro yet must be offered once, and the module name not at
    // all.
    EXPECT_EQ(labels, (std::vector<std::string>{"#LOADW", "LOOP", "PUTS"}));
}

}  // namespace
}  // namespace tms7::lsp
