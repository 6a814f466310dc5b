// The assembler's fixed vocabulary, read from its own sources: the mnemonics
// from the instruction table (src/isa/instructions.h), the directives and the
// dotted operator words from the keyword table (src/asm/keywords/keywords.cpp).
// The counts the C++ code asserts are checked, so that a row this reader
// fails to recognise is an error and not a silently shorter list.
'use strict';
const fs = require('node:fs');
const path = require('node:path');

const ROOT = path.resolve(__dirname, '..', '..', '..');

function readKeywords(root = ROOT) {
    const isa = fs.readFileSync(path.join(root, 'src/isa/instructions.h'), 'utf8');
    const table = fs.readFileSync(path.join(root, 'src/asm/keywords/keywords.cpp'), 'utf8');
    const header = fs.readFileSync(path.join(root, 'src/asm/keywords/keywords.h'), 'utf8');

    const instructions = [...isa.matchAll(/\{"([A-Z]+)", 0x[0-9A-Fa-f]+, (OPF_\w+), GROUP_\w+(?:, \{[^}]*\})?\}/g)]
        .map((m) => ({ name: m[1], operands: m[2] !== 'OPF_NONE' }));
    const declared = isa.match(/std::array<InstructionRow, (\d+)> instruction_table/);
    if (!declared || Number(declared[1]) !== instructions.length) {
        throw new Error(`instructions.h declares ${declared && declared[1]} rows, ${instructions.length} read`);
    }

    const words = [...table.matchAll(/\{"([.A-Z]+) *", \w+, (\d+), \w+\},/g)]
        .map((m) => ({ name: m[1], format: Number(m[2]) }));
    const count = header.match(/KEYWORD_COUNT = (\d+);/);
    if (!count || Number(count[1]) !== words.length + instructions.length) {
        throw new Error(`keywords.h counts ${count && count[1]} keywords, ${words.length + instructions.length} read`);
    }

    const dotted = words.filter((w) => w.name.startsWith('.'));
    const directives = words.filter((w) => !w.name.startsWith('.'));
    return {
        // Mnemonics with operands and without (the rest of their line is comment).
        mnemonics: instructions.filter((i) => i.operands).map((i) => i.name),
        bareMnemonics: instructions.filter((i) => !i.operands).map((i) => i.name),
        // Directives with an operand field and without (keyword format 0).
        directives: directives.filter((d) => d.format !== 0).map((d) => d.name),
        bareDirectives: directives.filter((d) => d.format === 0).map((d) => d.name),
        // The operator words (.AND. ...); .P and .R are the prefixes of
        // register and port numbers (.R12), not operators.
        operatorWords: dotted.filter((d) => d.name.endsWith('.')).map((d) => d.name),
        registerPrefixes: dotted.filter((d) => !d.name.endsWith('.')).map((d) => d.name),
    };
}

module.exports = { readKeywords, ROOT };
