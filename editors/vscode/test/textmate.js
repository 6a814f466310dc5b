// The grammar loaded into the TextMate engine VS Code itself uses
// (vscode-textmate with the Oniguruma regular expressions), and a line
// tokenizer that gives each token's text and scopes.
'use strict';
const fs = require('node:fs');
const path = require('node:path');
const vsctm = require('vscode-textmate');
const oniguruma = require('vscode-oniguruma');

const GRAMMAR = path.resolve(__dirname, '..', 'syntaxes', 'tms7000.tmLanguage.json');

async function loadGrammar() {
    const wasm = fs.readFileSync(require.resolve('vscode-oniguruma/release/onig.wasm'));
    await oniguruma.loadWASM(wasm.buffer.slice(wasm.byteOffset, wasm.byteOffset + wasm.byteLength));
    const registry = new vsctm.Registry({
        onigLib: Promise.resolve({
            createOnigScanner: (sources) => new oniguruma.OnigScanner(sources),
            createOnigString: (text) => new oniguruma.OnigString(text),
        }),
        loadGrammar: async (scopeName) => (scopeName === 'source.tms7000'
            ? vsctm.parseRawGrammar(fs.readFileSync(GRAMMAR, 'utf8'), GRAMMAR)
            : null),
    });
    const grammar = await registry.loadGrammar('source.tms7000');
    // Tokenizes lines one after the other, carrying the state from each line
    // to the next as an editor does; each line's result has its tokens
    // ({ text, scopes }) and the state's depth after it.
    function tokenizeLines(lines) {
        let state = vsctm.INITIAL;
        return lines.map((line) => {
            const result = grammar.tokenizeLine(line, state);
            state = result.ruleStack;
            return {
                line,
                depth: state.depth,
                tokens: result.tokens.map((t) => ({
                    text: line.substring(t.startIndex, t.endIndex),
                    start: t.startIndex,
                    scopes: t.scopes,
                })),
            };
        });
    }
    return { grammar, tokenizeLines, tokenize: (line) => tokenizeLines([line])[0].tokens };
}

module.exports = { loadGrammar, GRAMMAR };
