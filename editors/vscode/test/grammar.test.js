// The TextMate grammar run by VS Code's own engine: the example sources, a
// table of lines the dialect makes tricky, and the keyword lists against the
// assembler's tables.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const path = require('node:path');
const { loadGrammar, GRAMMAR } = require('./textmate');
const { readKeywords, ROOT } = require('../scripts/keywords');
const { render } = require('../scripts/generate-grammar');

const ROOT_SCOPE = 'source.tms7000';
const loaded = loadGrammar();

function sourcesUnder(dir) {
    return fs.readdirSync(dir, { withFileTypes: true }).flatMap((entry) => {
        const full = path.join(dir, entry.name);
        if (entry.isDirectory()) return sourcesUnder(full);
        return /\.(zsx|s12)$/i.test(entry.name) ? [full] : [];
    });
}

// The innermost scope of each character of a line (the root alone for a
// character no rule took).
function scopeAt(tokens, column) {
    const token = tokens.find((t) => column >= t.start && column < t.start + t.text.length);
    return token ? token.scopes : [ROOT_SCOPE];
}

const has = (scopes, prefix) => scopes.some((s) => s === prefix || s.startsWith(`${prefix}.`));

test('every line of the examples is tokenized, with nothing invalid and no state left over', async () => {
    const { tokenizeLines } = await loaded;
    const files = sourcesUnder(path.join(ROOT, 'examples'));
    assert.ok(files.length >= 4, `examples found: ${files.join(', ')}`);
    let lines = 0;
    for (const file of files) {
        const text = fs.readFileSync(file, 'latin1');
        const results = tokenizeLines(text.split(/\r?\n/));
        results.forEach((r, index) => {
            const where = `${path.relative(ROOT, file)}:${index + 1}: ${r.line}`;
            assert.strictEqual(r.depth, 1, `${where}: the line leaves a rule open`);
            for (let c = 0; c < r.line.length; ++c) {
                if (r.line[c] === ' ' || r.line[c] === '\t') continue;
                const scopes = scopeAt(r.tokens, c);
                assert.ok(scopes.length > 1, `${where}: column ${c + 1} has no scope`);
                assert.ok(!has(scopes, 'invalid'), `${where}: column ${c + 1} is ${scopes.join(' ')}`);
            }
            lines += 1;
        });
    }
    assert.ok(lines > 100);
});

// Each case: a line, then [text, scope] pairs: the first token (after the one
// before it in the list) whose text is `text` must carry `scope` (each of
// them, for a list).
const CASES = [
    // Fields: a name in column 1 is a label, a blank ends every field.
    ['LOOP    ADD     %1,R3       count up', [['LOOP', 'entity.name.label'], ['ADD', 'keyword.mnemonic'],
        ['%', 'keyword.operator.immediate'], ['1', 'constant.numeric.decimal'], ['R3', 'variable.language.register'],
        ['count up', 'comment.line']]],
    ['LOOP:ADD %1,R3 x', [['LOOP', 'entity.name.label'], [':', 'punctuation.separator.label'], ['ADD', 'keyword.mnemonic'],
        ['x', 'comment.line']]],
    ['HERE :  NOP', [['HERE', 'entity.name.label'], [':', 'punctuation.separator.label'], ['NOP', 'keyword.mnemonic']]],
    ['ONLY', [['ONLY', 'entity.name.label']]],
    ['NOP     NOP', [['NOP', 'entity.name.label'], ['NOP', 'keyword.mnemonic']]],
    ['SIZE = 40', [['SIZE', 'entity.name.label'], ['=', 'keyword.directive'], ['40', 'constant.numeric.decimal']]],
    ['SIZE=40', [['SIZE', 'entity.name.label'], ['=', 'keyword.directive'], ['40', 'constant.numeric.decimal']]],
    ['        mov     r3,a        lower case', [['mov', 'keyword.mnemonic'], ['r3', 'variable.language.register'],
        ['a', 'variable.language.register'], ['lower case', 'comment.line']]],
    ['        DATA    8 .SHR. 2', [['8', 'constant.numeric.decimal'], ['.SHR. 2', 'comment.line']]],
    // Without operands the rest of the line is comment, also a word that
    // would be an operand elsewhere.
    ['        RETS    A', [['RETS', 'keyword.mnemonic'], ['A', 'comment.line']]],
    ['        ELSE    IF 1', [['ELSE', 'keyword.directive'], ['IF 1', 'comment.line']]],
    ['        NOP,A', [['NOP', 'keyword.mnemonic'], [',A', 'invalid.illegal.operand']]],
    // Comment lines and what is not one.
    ['* LOOP ADD %1,R3', [['*', 'punctuation.definition.comment'], [' LOOP ADD %1,R3', 'comment.line.asterisk']]],
    ['   * not a comment', [['*', 'invalid.illegal.instruction']]],
    ['        FLY     R3', [['FLY', 'invalid.illegal.instruction']]],
    ['+X      NOP', [['+X', 'invalid.illegal.label']]],
    // Register names are no labels.
    ['A       NOP', [['A', 'invalid.illegal.label']]],
    ['ST      NOP', [['ST', 'invalid.illegal.label']]],
    ['R12     NOP', [['R12', 'invalid.illegal.label']]],
    ['R05     NOP', [['R05', 'entity.name.label'], ['NOP', 'keyword.mnemonic']]],
    ['AB      NOP', [['AB', 'entity.name.label']]],
    // Strings: doubled quotes, blanks inside, an unclosed one.
    ["MSG     TEXT    'IT''S A TEST'  it's", [['TEXT', 'keyword.directive'], ["'", 'punctuation.definition.string.begin'],
        ["''", 'constant.character.escape'], ['S A TEST', 'string.quoted.single'], ["'", 'punctuation.definition.string.end'],
        ["it's", 'comment.line']]],
    ["        TEXT    -'HELLO'", [['-', 'keyword.operator.arithmetic'], ['HELLO', 'string.quoted.single']]],
    ["        BYTE    ''", [["'", 'punctuation.definition.string.begin'], ["'", 'punctuation.definition.string.end']]],
    ["        TEXT    'AB CD", [["'AB CD", 'invalid.illegal.unclosed-string']]],
    ["        IF      'ABC'='ABC' compared", [["'", 'string.quoted.single'], ['=', 'keyword.operator.comparison'],
        ['compared', 'comment.line']]],
    // Every number form, and what only looks like one.
    ['        LONG    0FFH,0ffh,^FF,1010B,?1010,17O,17Q,123,123D', [['0FFH', 'constant.numeric.hex'],
        ['0ffh', 'constant.numeric.hex'], ['^FF', 'constant.numeric.hex'], ['1010B', 'constant.numeric.binary'],
        ['?1010', 'constant.numeric.binary'], ['17O', 'constant.numeric.octal'], ['17Q', 'constant.numeric.octal'],
        ['123', 'constant.numeric.decimal'], ['123D', 'constant.numeric.decimal']]],
    ['        LONG    0BH,10D,FFH,12AB,^G1,?102', [['0BH', 'constant.numeric.hex'], ['10D', 'constant.numeric.decimal'],
        ['FFH', 'variable.other'], ['12AB', 'invalid.illegal.numeric'], ['^G1', 'invalid.illegal.numeric'],
        ['?102', 'invalid.illegal.numeric']]],
    ['        LONG    "1.5,"-2.5E-3,".5', [['"1.5', 'constant.numeric.float'], ['"-2.5E-3', 'constant.numeric.float'],
        ['".5', 'constant.numeric.float']]],
    // ">" is a hexadecimal prefix where an operand must come, else a comparison.
    ['        MOV     %>1F,A', [['>1F', 'constant.numeric.hex']]],
    ['        BYTE    >1F,1+>1F', [['>1F', 'constant.numeric.hex'], ['>1F', 'constant.numeric.hex']]],
    ['        BYTE    X>1F,X>>2,X<>FF,X>=1', [['X', 'variable.other'], ['>', 'keyword.operator.comparison'],
        ['1F', 'invalid.illegal.numeric'], ['>>', 'keyword.operator.comparison'], ['<>', 'keyword.operator.comparison'],
        ['FF', 'variable.other'], ['>=', 'keyword.operator.comparison']]],
    // Registers and ports: Rn, Pn, .Rn, .Pn, A, B, ST; names that look alike.
    ['        MOVP    %0FFH,P7', [['P7', 'variable.language.port']]],
    ['        BYTE    R0,R255,.R12,.P4,P255', [['R0', 'variable.language.register'], ['R255', 'variable.language.register'],
        ['.R12', 'variable.language.register'], ['.P4', 'variable.language.port'], ['P255', 'variable.language.port']]],
    ['        BYTE    R05,R256,R1A,R2D2,PUSH,A1,S,STX', [['R05', 'variable.other'], ['R256', 'variable.other'],
        ['R1A', 'variable.other'], ['R2D2', 'variable.other'], ['PUSH', 'variable.other'], ['A1', 'variable.other'],
        ['S', 'variable.other'], ['STX', 'variable.other']]],
    ['        BYTE    .R05,.P300', [['.R05', 'invalid.illegal.register'], ['.P300', 'invalid.illegal.register']]],
    ['        PUSH    ST', [['ST', 'variable.language.register']]],
    // Markers: @ address, *Rn indirect, * multiplication, $ location.
    ['        BR      @TAB(B)', [['@', 'keyword.operator.address'], ['TAB', 'variable.other'],
        ['(', 'punctuation.section.parens.begin'], ['B', 'variable.language.register'], [')', 'punctuation.section.parens.end']]],
    ['        CALL    *R7', [['*', 'keyword.operator.indirect'], ['R7', 'variable.language.register']]],
    ['        BYTE    2*3,$,$+2', [['*', 'keyword.operator.arithmetic'], ['$', 'variable.language.location-counter'],
        ['$', 'variable.language.location-counter']]],
    ['        JMP     $', [['JMP', 'keyword.mnemonic'], ['$', 'variable.language.location-counter']]],
    // Dotted operator words, in either case; unknown ones.
    ['        MOV     %.HIGH.(MSG+1),R2', [['.HIGH.', 'keyword.operator.word'], ['MSG', 'variable.other'],
        ['+', 'keyword.operator.arithmetic']]],
    ['        BYTE    .and.1,.NOT.X,.FOO.,.AND,.5', [['.and.', 'keyword.operator.word'], ['.NOT.', 'keyword.operator.word'],
        ['.FOO.', 'invalid.illegal.operator'], ['.AND', 'invalid.illegal.operator'], ['.', 'invalid.illegal.operator']]],
    ['        BYTE    A&B,X<=Y,X<<Y', [['&', 'keyword.operator.bitwise'], ['<=', 'keyword.operator.comparison'],
        ['<<', 'keyword.operator.comparison']]],
    ['        BYTE    X;Y', [[';', 'invalid.illegal.character']]],
    // Include lines: the name ends at the first blank.
    ['$inc\\io.zsx  the io', [['$', 'keyword.control.import.include'], ['inc\\io.zsx', 'string.unquoted.include'],
        ['the io', 'comment.line']]],
    ['$defs', [['defs', 'string.unquoted.include']]],
    ['$ defs', [['$', 'invalid.illegal.include'], ['defs', 'comment.line']]],
    // Macros: definitions, calls with bracketed arguments, the directives
    // of a body (in labels, operands and strings), an operation from an argument.
    ['        MACRO   #LOADW      loads a word', [['MACRO', 'keyword.directive'], ['#LOADW', 'entity.name.function.macro'],
        ['loads a word', 'comment.line']]],
    ['        #PUT    <1, 2>,X,,Y   comment', [['#PUT', 'entity.name.function.macro'],
        ['<', 'punctuation.definition.argument.begin'], ['1', 'meta.argument.bracketed'], [',', 'meta.argument.bracketed'],
        ['>', 'punctuation.definition.argument.end'], ['X', 'variable.other'], ['Y', 'variable.other'], ['comment', 'comment.line']]],
    ['        #PUT    A, B', [['A', 'variable.language.register'], ['B', 'comment.line']]],
    ['        #PUT    <a>b>,c', [['<', 'punctuation.definition.argument.begin'], ['b', 'meta.argument.bracketed'],
        ['>', 'punctuation.definition.argument.end'], ['c', 'variable.other']]],
    ['        #PUT    <open to the end', [['<', 'punctuation.definition.argument.begin'], ['end', 'meta.argument.bracketed']]],
    ['LAB     #PRINT  HELLO', [['LAB', 'entity.name.label'], ['#PRINT', 'entity.name.function.macro'], ['HELLO', 'variable.other']]],
    ['N\\@     LDA     *R3', [['N', 'entity.name.label'], ['\\@', 'variable.parameter.macro'], ['LDA', 'keyword.mnemonic']]],
    ['        MOV     %.HIGH.(\\0),\\1-1', [['\\0', 'variable.parameter.macro'], ['\\1', 'variable.parameter.macro']]],
    ["        IF      '\\1'=''", [['\\1', ['variable.parameter.macro', 'string.quoted.single']]]],
    ['        BYTE    \\L12.\\L3\\+\\"\\?\\Z\\%\\\\', [['\\L12.', 'variable.parameter.macro'], ['\\L3', 'variable.parameter.macro'],
        ['\\+', 'variable.parameter.macro'], ['\\"', 'variable.parameter.macro'], ['\\?', 'variable.parameter.macro'],
        ['\\Z', 'variable.parameter.macro'], ['\\%', 'variable.parameter.macro'], ['\\\\', 'variable.parameter.macro']]],
    ['        BYTE    \\X,\\t', [['\\X', 'invalid.illegal.macro-directive'], ['\\t', 'variable.parameter.macro']]],
    ['        \\0      A,B  the operation is argument 0', [['\\0', 'variable.parameter.macro'],
        ['A', 'variable.language.register'], ['the operation is argument 0', 'comment.line']]],
];

function check(tokens, expected, line) {
    let from = 0;
    for (const [text, wanted] of expected) {
        const index = tokens.findIndex((t, i) => i >= from && t.text === text);
        assert.ok(index >= 0, `${JSON.stringify(line)}: no token ${JSON.stringify(text)} in ${
            JSON.stringify(tokens.map((t) => t.text))}`);
        const { scopes } = tokens[index];
        for (const scope of [wanted].flat()) {
            assert.ok(has(scopes, `${scope}.tms7000`),
                `${JSON.stringify(line)}: ${JSON.stringify(text)} is ${scopes.join(' ')}, expected ${scope}`);
        }
        from = index + 1;
    }
}

test('tricky lines get the scopes of the dialect', async () => {
    const { tokenizeLines } = await loaded;
    const results = tokenizeLines(CASES.map(([line]) => line));
    results.forEach((r, i) => {
        assert.strictEqual(r.depth, 1, `${JSON.stringify(r.line)} leaves a rule open`);
        check(r.tokens, CASES[i][1], r.line);
    });
});

test('awkward input leaves no rule open and no character unscoped', async () => {
    const { tokenizeLines } = await loaded;
    const lines = [
        "        TEXT    '", "'", "        BYTE    \\", "\\", "$", "        #", "#", ":", "LABEL:",
        `        BYTE    ${"'a''".repeat(60)}`, `        BYTE    ${'(<'.repeat(120)}`, `X${'\\@'.repeat(120)}`,
        '        #M      <<<>>>,<', '\x01\x02\x7f\xff', '        TEXT    \'\x01\x7f\xe9\'',
    ];
    for (const r of tokenizeLines(lines)) {
        assert.strictEqual(r.depth, 1, `${JSON.stringify(r.line)} leaves a rule open`);
        for (let c = 0; c < r.line.length; ++c) {
            if (/[\x00-\x20\x7f]/.test(r.line[c])) continue;
            assert.ok(scopeAt(r.tokens, c).length > 1, `${JSON.stringify(r.line)}: column ${c + 1} has no scope`);
        }
    }
});

test('the mnemonics, directives and operator words are those of the assembler', async () => {
    const { tokenize } = await loaded;
    const k = readKeywords();
    const expect = (line, text, scope) => check(tokenize(line), [[text, scope]], line);
    const variants = (w) => [w, w.toLowerCase(), w[0] + w.slice(1).toLowerCase()];
    for (const m of k.mnemonics) for (const w of variants(m)) expect(`        ${w}    X`, w, 'keyword.mnemonic');
    for (const d of k.directives) for (const w of variants(d)) expect(`        ${w}    X`, w, 'keyword.directive');
    for (const m of k.bareMnemonics) {
        for (const w of variants(m)) check(tokenize(`        ${w}    X`), [[w, 'keyword.mnemonic'], ['X', 'comment.line']], w);
    }
    for (const d of k.bareDirectives) {
        for (const w of variants(d)) check(tokenize(`        ${w}    X`), [[w, 'keyword.directive'], ['X', 'comment.line']], w);
    }
    for (const o of k.operatorWords) for (const w of variants(o)) expect(`        BYTE    ${w}1`, w, 'keyword.operator.word');
    assert.deepStrictEqual(k.registerPrefixes.sort(), ['.P', '.R']);

    // The other way round: a word of the grammar file that the grammar takes
    // as a keyword is one of the assembler's.
    const known = new Set([...k.mnemonics, ...k.bareMnemonics, ...k.directives, ...k.bareDirectives]);
    const candidates = new Set(fs.readFileSync(GRAMMAR, 'utf8').match(/[A-Z]{2,6}/g));
    for (const word of candidates) {
        const scopes = tokenize(`        ${word}    X`)[1].scopes;
        const keyword = has(scopes, 'keyword.mnemonic') || has(scopes, 'keyword.directive');
        assert.strictEqual(keyword, known.has(word), `${word}: ${scopes.join(' ')}`);
    }
    for (const word of [...known].map((w) => `${w}X`)) {
        assert.ok(!has(tokenize(`        ${word}    X`)[1].scopes, 'keyword'), `${word} is no keyword`);
    }
    const dotted = new Set(fs.readFileSync(GRAMMAR, 'utf8').match(/\\\\\.[A-Z]+\\\\\./g).map((w) => w.replace(/\\/g, '')));
    assert.deepStrictEqual([...dotted].sort(), [...k.operatorWords].sort());
});

test('the grammar file is the one the generator writes from the keyword tables', () => {
    assert.strictEqual(fs.readFileSync(GRAMMAR, 'utf8'), render(),
        'syntaxes/tms7000.tmLanguage.json is out of date: run node scripts/generate-grammar.js');
});
