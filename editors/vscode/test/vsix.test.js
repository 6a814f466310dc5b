// The .vsix that vsce builds with the package script's options: it holds the
// manifest, the grammar, the language configuration, extension.js with what
// it requires (vscode-languageclient and its dependencies, complete enough to
// load), and none of the development files. TMS7_VSIX_DIR is where it goes
// (a temporary folder without it).
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const zlib = require('node:zlib');
const Module = require('node:module');
const { execFileSync } = require('node:child_process');

const HERE = path.resolve(__dirname, '..');
const pkg = JSON.parse(fs.readFileSync(path.join(HERE, 'package.json'), 'utf8'));

// The entries of a zip file from its central directory: name and content.
function readZip(file) {
    const zip = fs.readFileSync(file);
    const end = zip.lastIndexOf(Buffer.from([0x50, 0x4b, 0x05, 0x06]));
    assert.ok(end >= 0, `${file} is no zip file`);
    const count = zip.readUInt16LE(end + 10);
    let at = zip.readUInt32LE(end + 16);
    const entries = [];
    for (let i = 0; i < count; ++i) {
        assert.strictEqual(zip.readUInt32LE(at), 0x02014b50, 'central directory entry');
        const method = zip.readUInt16LE(at + 10);
        const size = zip.readUInt32LE(at + 20);
        const nameLength = zip.readUInt16LE(at + 28);
        const extraLength = zip.readUInt16LE(at + 30);
        const commentLength = zip.readUInt16LE(at + 32);
        const local = zip.readUInt32LE(at + 42);
        const name = zip.toString('utf8', at + 46, at + 46 + nameLength);
        const start = local + 30 + zip.readUInt16LE(local + 26) + zip.readUInt16LE(local + 28);
        const data = zip.subarray(start, start + size);
        entries.push({ name, data: () => (method === 8 ? zlib.inflateRawSync(data) : data) });
        at += 46 + nameLength + extraLength + commentLength;
    }
    return entries;
}

test('vsce packages the extension with its runtime dependency and nothing for development', () => {
    const temporary = !process.env.TMS7_VSIX_DIR;
    const dir = process.env.TMS7_VSIX_DIR || fs.mkdtempSync(path.join(os.tmpdir(), 'tms7vsix-'));
    fs.mkdirSync(dir, { recursive: true });
    const vsix = path.join(dir, `${pkg.name}-${pkg.version}.vsix`);
    fs.rmSync(vsix, { force: true });
    const [tool, ...args] = pkg.scripts.package.split(' ');
    assert.strictEqual(tool, 'vsce');
    execFileSync(path.join(HERE, 'node_modules', '.bin', 'vsce'), [...args, '--out', vsix], { cwd: HERE, stdio: 'pipe' });

    const entries = readZip(vsix);
    const names = entries.map((e) => e.name);
    for (const needed of ['extension.vsixmanifest', 'extension/package.json', 'extension/extension.js',
        'extension/lib/commands.js', 'extension/syntaxes/tms7000.tmLanguage.json', 'extension/language-configuration.json',
        'extension/readme.md', 'extension/node_modules/vscode-languageclient/node.js',
        'extension/node_modules/vscode-languageclient/package.json']) {
        assert.ok(names.includes(needed), `${needed} is packaged`);
    }
    const unwanted = /^extension\/(test|scripts)\/|\/\.bin\/|node_modules\/(vscode-textmate|vscode-oniguruma|@vscode\/vsce)|package-lock\.json$|\.gitignore$|\.vsix$|\.vscodeignore$/;
    assert.deepStrictEqual(names.filter((n) => unwanted.test(n)), []);

    // The packaged manifest contributes what the source one does.
    const packaged = JSON.parse(entries.find((e) => e.name === 'extension/package.json').data());
    assert.deepStrictEqual(packaged.contributes, pkg.contributes);
    assert.strictEqual(packaged.main, pkg.main);

    // Unpacked, extension.js and the language client load from the package
    // alone (VS Code gives them the "vscode" module, here a stand-in).
    const root = fs.mkdtempSync(path.join(os.tmpdir(), 'tms7vsix-unpacked-'));
    for (const e of entries) {
        const target = path.join(root, e.name);
        fs.mkdirSync(path.dirname(target), { recursive: true });
        fs.writeFileSync(target, e.data());
    }
    const resolve = Module._resolveFilename;
    Module._resolveFilename = function (request, ...rest) {
        return request === 'vscode' ? request : resolve.call(this, request, ...rest);
    };
    // The classes the client extends while it loads.
    const vscode = new Proxy({}, { get: (target, name) => (name === '__esModule' ? undefined : class {}) });
    require.cache.vscode = { id: 'vscode', filename: 'vscode', loaded: true, exports: vscode };
    try {
        const main = path.join(root, 'extension', 'extension.js');
        const client = require.resolve('vscode-languageclient/node', { paths: [path.dirname(main)] });
        assert.ok(client.startsWith(path.join(root, 'extension', 'node_modules')), client);
        assert.strictEqual(typeof require(client).LanguageClient, 'function');
        assert.strictEqual(typeof require(main).activate, 'function');
    } finally {
        Module._resolveFilename = resolve;
        delete require.cache.vscode;
        fs.rmSync(root, { recursive: true, force: true });
        if (temporary) fs.rmSync(dir, { recursive: true, force: true });
    }
});
