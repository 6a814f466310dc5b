// The extension's manifest and command lines against the toolchain: the launch
// attributes are those tms7dbg --dap reads, the default tasks run the built
// tools, the problem matchers read what tms7asm --gnu-errors writes, and
// extension.js registers what package.json declares. TMS7_ASM, TMS7_LINK,
// TMS7_SIM and TMS7_DBG name the built tools (the tests that run them are
// skipped without).
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const Module = require('node:module');
const { execFileSync, spawn } = require('node:child_process');
const commands = require('../lib/commands');
const { ROOT } = require('../scripts/keywords');

const HERE = path.resolve(__dirname, '..');
const pkg = JSON.parse(fs.readFileSync(path.join(HERE, 'package.json'), 'utf8'));
const read = (file) => fs.readFileSync(path.join(ROOT, file), 'utf8');
const tools = ['TMS7_ASM', 'TMS7_LINK', 'TMS7_SIM', 'TMS7_DBG'];
const missingTools = tools.filter((t) => !process.env[t]);
const needTools = missingTools.length ? `${missingTools.join(', ')} not set: run through ctest` : false;

function scratch() {
    return fs.realpathSync(fs.mkdtempSync(path.join(os.tmpdir(), 'tms7vscode-')));
}

// The settings as they are with nothing configured, the tools replaced by the
// built ones.
function builtSettings(overrides = {}) {
    return {
        ...commands.readSettings((key, fallback) => fallback),
        assemblerPath: process.env.TMS7_ASM,
        linkerPath: process.env.TMS7_LINK,
        simulatorPath: process.env.TMS7_SIM,
        debuggerPath: process.env.TMS7_DBG,
        ...overrides,
    };
}

function run(plan) {
    try {
        return { status: 0, stderr: execFileSync(plan.command, plan.args, { cwd: plan.cwd, stdio: 'pipe', encoding: 'utf8' }) };
    } catch (error) {
        return { status: error.status, stdout: error.stdout, stderr: error.stderr };
    }
}

test('the manifest agrees with the toolchain\'s sources', () => {
    const cmakeVersion = read('CMakeLists.txt').match(/project\(tms7asm VERSION ([0-9.]+)/)[1];
    assert.strictEqual(pkg.version, cmakeVersion);

    // The launch attributes are exactly the arguments the adapter's launch reads.
    const dap = read('src/dbg/dap.cpp');
    const launch = dap.slice(dap.indexOf('void launch('), dap.indexOf('void configuration_done('));
    const read_args = new Set([
        ...[...launch.matchAll(/(?:text_argument\(args, |args\.value\()"(\w+)"/g)].map((m) => m[1]),
        ...[...launch.match(/for \(const char\* name : \{([^}]*)\}/)[1].matchAll(/"(\w+)"/g)].map((m) => m[1]),
    ]);
    const debuggerEntry = pkg.contributes.debuggers[0];
    const attributes = debuggerEntry.configurationAttributes.launch;
    assert.deepStrictEqual(Object.keys(attributes.properties).sort(), [...read_args].sort());
    assert.deepStrictEqual(attributes.required, ['program']);

    // The chips and memory modes offered are the simulator's.
    const chip = read('src/sim/chip.cpp');
    const chips = [...chip.slice(chip.indexOf('CHIPS'), chip.indexOf('struct ModeName')).matchAll(/\{"(\w+)",/g)].map((m) => m[1]);
    const modes = [...chip.slice(chip.indexOf('MODES')).matchAll(/\{"([\w-]+)", MemoryMode/g)].map((m) => m[1]);
    assert.strictEqual(chips.length, 13);
    assert.deepStrictEqual(attributes.properties.chip.enum, chips);
    assert.deepStrictEqual(attributes.properties.mode.enum, modes);

    // The pieces the manifest names exist and fit together.
    const [language] = pkg.contributes.languages;
    assert.deepStrictEqual(language.extensions, ['.zsx', '.s12']);
    const [grammar] = pkg.contributes.grammars;
    assert.strictEqual(grammar.language, language.id);
    assert.strictEqual(JSON.parse(fs.readFileSync(path.join(HERE, grammar.path), 'utf8')).scopeName, grammar.scopeName);
    JSON.parse(fs.readFileSync(path.join(HERE, language.configuration), 'utf8'));
    assert.ok(fs.existsSync(path.join(HERE, pkg.main)));
    assert.ok(pkg.activationEvents.includes(`onLanguage:${language.id}`));
    assert.ok(pkg.activationEvents.includes(`onDebugResolve:${debuggerEntry.type}`));
    assert.deepStrictEqual(debuggerEntry.languages, [language.id]);
    assert.deepStrictEqual(pkg.contributes.breakpoints, [{ language: language.id }]);
    for (const config of debuggerEntry.initialConfigurations) assert.strictEqual(config.type, debuggerEntry.type);
    assert.deepStrictEqual(pkg.contributes.taskDefinitions[0].properties.task.enum, commands.TASKS);
    for (const key of ['tms7.server.path', 'tms7.debugger.path', 'tms7.trace.server']) {
        assert.ok(pkg.contributes.configuration.properties[key], key);
    }
    // Every setting readSettings reads is declared, with the same default.
    const declared = pkg.contributes.configuration.properties;
    commands.readSettings((key, fallback) => {
        assert.ok(declared[`tms7.${key}`], `tms7.${key} is declared`);
        assert.deepStrictEqual(declared[`tms7.${key}`].default, fallback, `tms7.${key}`);
        return fallback;
    });
});

test('the language configuration\'s patterns find what they should', () => {
    const config = JSON.parse(fs.readFileSync(path.join(HERE, 'language-configuration.json'), 'utf8'));
    const start = new RegExp(config.folding.markers.start);
    const end = new RegExp(config.folding.markers.end);
    for (const line of ['        MACRO   #PRINT', '        if      X', 'LAB:    IF      1']) assert.ok(start.test(line), line);
    for (const line of ['        ENDMAC', '        endif       done']) assert.ok(end.test(line), line);
    for (const line of ['* IF this', '        IFX', '        ENDIFX', '        MOV     IF,A']) {
        assert.ok(!start.test(line) && !end.test(line), line);
    }
    const words = new RegExp(config.wordPattern, 'g');
    assert.deepStrictEqual('#PRINT .HIGH.(LOOP_1+0FFH)'.match(words), ['#PRINT', '.HIGH.', 'LOOP_1', '0FFH']);
    assert.deepStrictEqual(config.comments.lineComment, { comment: '*', noIndent: true });
});

test('settings: defaults, and values of the wrong kind fall back to them', () => {
    const defaults = commands.readSettings((key, fallback) => fallback);
    assert.deepStrictEqual(commands.serverCommand(defaults), { command: 'tms7lsp', args: ['--stdio'] });
    assert.deepStrictEqual(commands.debugAdapterCommand(defaults), { command: 'tms7dbg', args: ['--dap'] });
    const odd = commands.readSettings((key) => ({
        'server.path': '  /opt/tms7/bin/tms7lsp ', 'debugger.path': '', 'assembler.arguments': ['--include-dir=inc', 3],
        'linker.arguments': 'not a list', 'server.enable': false,
    })[key]);
    assert.strictEqual(odd.serverPath, '/opt/tms7/bin/tms7lsp');
    assert.strictEqual(odd.debuggerPath, 'tms7dbg');
    assert.deepStrictEqual(odd.assemblerArguments, ['--include-dir=inc']);
    assert.deepStrictEqual(odd.linkerArguments, ['--debug-info']);
    assert.strictEqual(odd.serverEnable, false);
});

test('task command lines name the files relative to the workspace folder', () => {
    const s = commands.readSettings((key, fallback) => fallback);
    const ws = path.join(os.tmpdir(), 'ws');
    const [asm, link, sim] = commands.defaultTasks(ws, path.join(ws, 'src', 'main.zsx'), s);
    assert.deepStrictEqual(asm.args, ['--gnu-errors', '--quiet', '--no-prompt', '--debug-info', 'src/main.zsx,src/main,src/main']);
    assert.deepStrictEqual(link.args, ['--debug-info', '-o', 'src/main.hex', 'src/main.r12']);
    assert.deepStrictEqual(sim.args, ['--cycles=100M', 'src/main.hex']);
    for (const t of [asm, link, sim]) assert.strictEqual(t.cwd, ws);
    // At the top of the folder, and named relative to it (from tasks.json).
    assert.deepStrictEqual(commands.taskFor('assemble', ws, 'prog.s12', s, ['--deps=prog.d']).args.slice(-2),
        ['--deps=prog.d', 'prog.s12,prog,prog']);
    assert.throws(() => commands.taskFor('assemble', ws, 'my prog.zsx', s), /blanks or commas/);
    assert.throws(() => commands.taskFor('assemble', ws, 'a,b.zsx', s), /blanks or commas/);
    assert.throws(() => commands.taskFor('flash', ws, 'prog.zsx', s), /unknown tms7 task "flash"/);
});

test('the project file\'s commands become shell tasks in the workspace folder', () => {
    const ws = path.join(os.tmpdir(), 'ws');
    // The shape of tms7lsp's answer to tms7/projectCommands (tested in tests/lsp).
    const answer = { folder: 'file:///ws', hasProjectFile: true,
        commands: { assemble: 'make build/main.r12', link: '  ', simulate: 'tms7sim build/fw.hex' } };
    const tasks = commands.projectTasks(answer, ws);
    assert.deepStrictEqual(tasks.map((t) => [t.task, t.label, t.shell, t.cwd]), [
        ['assemble', 'project: assemble', 'make build/main.r12', ws],
        ['simulate', 'project: simulate', 'tms7sim build/fw.hex', ws],
    ]);
    assert.deepStrictEqual(tasks[0].problemMatchers, ['$tms7asm', '$tms7asm-note']);
    for (const none of [undefined, null, { commands: null }, { folder: 'x' }]) {
        assert.deepStrictEqual(commands.projectTasks(none, ws), []);
    }
});

test('launch configurations: F5 without one launches the image of the source in the editor', () => {
    const ws = path.join(os.tmpdir(), 'ws');
    const file = path.join(ws, 'src', 'main.zsx');
    assert.deepStrictEqual(commands.resolveLaunch({}, ws, file), {
        type: 'tms7dbg', request: 'launch', name: 'Debug the image of this source', stopOnEntry: true,
        program: path.join(ws, 'src', 'main.hex'),
    });
    const given = { type: 'tms7dbg', request: 'launch', name: 'fw', program: '/x/fw.hex', chip: 'TMS7001' };
    assert.deepStrictEqual(commands.resolveLaunch(given, ws, file), given);
    assert.strictEqual(commands.resolveLaunch({}, ws, undefined), undefined);
    assert.strictEqual(commands.resolveLaunch({ type: 'tms7dbg', request: 'launch', name: 'x' }, ws, undefined), undefined);
});

// A source with an error in an include file and one in a macro expansion.
const MAIN = ['* main.zsx', '        MACRO   #LOAD', '        MOV     %NOWHERE,A', '        ENDMAC', '$inc/defs',
    '        #LOAD', '        END', ''].join('\n');
const DEFS = '        LDA     @UNKNOWN\n';

function matchLine(matcher, line) {
    const m = new RegExp(matcher.pattern.regexp).exec(line);
    if (!m) return null;
    const p = matcher.pattern;
    return { file: m[p.file], line: Number(m[p.line]), column: Number(m[p.column]), message: m[p.message],
        severity: p.severity ? m[p.severity] : matcher.severity };
}

test('the problem matchers read what the assemble task reports', { skip: needTools }, () => {
    const ws = scratch();
    fs.mkdirSync(path.join(ws, 'src'));
    fs.mkdirSync(path.join(ws, 'inc'));
    fs.writeFileSync(path.join(ws, 'src', 'main.zsx'), MAIN);
    fs.writeFileSync(path.join(ws, 'inc', 'defs.zsx'), DEFS);
    const asm = commands.taskFor('assemble', ws, path.join(ws, 'src', 'main.zsx'), builtSettings());
    const result = run(asm);
    assert.strictEqual(result.status, 2, result.stderr);

    const matchers = Object.fromEntries(pkg.contributes.problemMatchers.map((m) => [`$${m.name}`, m]));
    assert.deepStrictEqual(asm.problemMatchers.filter((m) => !matchers[m]), []);
    const problems = result.stderr.split('\n').filter(Boolean).map((line) => {
        const found = asm.problemMatchers.map((m) => matchLine(matchers[m], line)).filter(Boolean);
        assert.strictEqual(found.length, 1, `one matcher takes ${JSON.stringify(line)}`);
        return found[0];
    });
    assert.deepStrictEqual(problems, [
        { file: 'inc/defs.zsx', line: 1, column: 18, message: 'Undefined label: UNKNOWN', severity: 'error' },
        { file: 'src/main.zsx', line: 6, column: 9, message: 'Undefined label: NOWHERE', severity: 'error' },
        { file: 'src/main.zsx', line: 6, column: 9, message: "in expansion of macro '#LOAD'", severity: 'info' },
    ]);
    // The files are where the matchers look: relative to the workspace folder.
    for (const m of Object.values(matchers)) assert.deepStrictEqual(m.fileLocation, ['autoDetect', '${workspaceFolder}']);
    for (const p of problems) assert.ok(fs.existsSync(path.join(ws, p.file)), p.file);
});

// A minimal Debug Adapter Protocol client: sends requests, collects messages.
function dapSession(command, args, cwd) {
    const child = spawn(command, args, { cwd, stdio: ['pipe', 'pipe', 'pipe'] });
    let buffer = Buffer.alloc(0);
    let seq = 0;
    const waiting = new Map();
    let stderr = '';
    child.stderr.on('data', (d) => { stderr += d; });
    child.stdout.on('data', (data) => {
        buffer = Buffer.concat([buffer, data]);
        for (;;) {
            const headerEnd = buffer.indexOf('\r\n\r\n');
            if (headerEnd < 0) return;
            const length = Number(/Content-Length: (\d+)/i.exec(buffer.subarray(0, headerEnd).toString())[1]);
            if (buffer.length < headerEnd + 4 + length) return;
            const message = JSON.parse(buffer.subarray(headerEnd + 4, headerEnd + 4 + length).toString());
            buffer = buffer.subarray(headerEnd + 4 + length);
            if (message.type === 'response' && waiting.has(message.request_seq)) {
                waiting.get(message.request_seq)(message);
                waiting.delete(message.request_seq);
            }
        }
    });
    // An adapter that ends answers nothing more: what waits gets a failure.
    const exited = new Promise((resolve) => child.on('exit', (code) => {
        for (const answer of waiting.values()) answer({ success: false, message: `tms7dbg ended (${code})` });
        waiting.clear();
        resolve(code);
    }));
    return {
        request(name, requestArgs) {
            seq += 1;
            const body = JSON.stringify({ seq, type: 'request', command: name, arguments: requestArgs });
            child.stdin.write(`Content-Length: ${Buffer.byteLength(body)}\r\n\r\n${body}`);
            return new Promise((resolve) => waiting.set(seq, resolve));
        },
        exited,
        stderr: () => stderr,
        kill: () => child.kill(),
    };
}

test('the default tasks build and run a program, and tms7dbg --dap launches it as configured', { skip: needTools }, async () => {
    const ws = scratch();
    fs.mkdirSync(path.join(ws, 'src'));
    const source = path.join(ws, 'src', 'blink.zsx');
    fs.copyFileSync(path.join(ROOT, 'examples', 'blink.zsx'), source);
    const settings = builtSettings({ simulatorArguments: ['--cycles=20K'] });
    const link = ['--debug-info', '--place=CODE,TABLES=0xF000'];
    const [asm, lnk, sim] = commands.TASKS.map((t) => commands.taskFor(t, ws, source, settings, t === 'link' ? link : []));
    for (const plan of [asm, lnk, sim]) {
        const result = run(plan);
        assert.strictEqual(result.status, 0, `${plan.label}: ${result.stderr}`);
    }
    for (const file of ['blink.r12', 'blink.lst', 'blink.d12', 'blink.hex', 'blink.dbg']) {
        assert.ok(fs.existsSync(path.join(ws, 'src', file)), file);
    }

    // F5 on the source: the resolved configuration, with the package's
    // attributes, started as the extension starts the adapter.
    const config = {
        ...commands.resolveLaunch({}, ws, source),
        chip: 'TMS7001', mode: 'microprocessor', debugInfo: path.join(ws, 'src', 'blink.dbg'),
    };
    for (const key of ['type', 'request', 'name']) delete config[key];
    const { command, args } = commands.debugAdapterCommand(settings);
    const dap = dapSession(command, args, ws);
    try {
        const init = await dap.request('initialize', { adapterID: 'tms7dbg', linesStartAt1: true, columnsStartAt1: true });
        assert.ok(init.success, JSON.stringify(init));
        const launched = await dap.request('launch', config);
        assert.ok(launched.success, `${JSON.stringify(launched)} ${dap.stderr()}`);
        const again = await dap.request('launch', config);
        assert.strictEqual(again.success, false);
        await dap.request('disconnect', {});
        assert.strictEqual(await dap.exited, 0, dap.stderr());
    } finally {
        dap.kill();
    }
});

test('extension.js registers what the manifest declares', async () => {
    const registered = {};
    const disposable = { dispose() {} };
    const started = [];
    class LanguageClient {
        constructor(id, name, server, client) { Object.assign(this, { id, server, client }); }
        start() { started.push(this); return Promise.resolve(); }
        stop() { return Promise.resolve(); }
        isRunning() { return true; }
        sendRequest(method, params) {
            requests.push([method, params]);
            return Promise.resolve({ folder: 'file:///ws', hasProjectFile: true, commands: { link: 'make firmware' } });
        }
    }
    const requests = [];
    const vscode = {
        workspace: {
            getConfiguration: () => ({ get: (key, fallback) => (key === 'server.path' ? '/opt/bin/tms7lsp' : fallback) }),
            createFileSystemWatcher: () => disposable,
            workspaceFolders: [{ uri: { fsPath: '/ws' } }],
            getWorkspaceFolder: () => undefined,
        },
        window: { activeTextEditor: undefined, showWarningMessage() {}, showErrorMessage() {} },
        tasks: { registerTaskProvider: (type, p) => { registered.task = [type, p]; return disposable; } },
        debug: {
            registerDebugConfigurationProvider: (type, p) => { registered.config = [type, p]; return disposable; },
            registerDebugAdapterDescriptorFactory: (type, f) => { registered.adapter = [type, f]; return disposable; },
        },
        DebugAdapterExecutable: class { constructor(command, args, options) { Object.assign(this, { command, args, options }); } },
        Task: class { constructor(definition, scope, name, source, execution, matchers) { Object.assign(this, { definition, scope, name, execution, matchers }); } },
        ShellExecution: class { constructor(command, options) { Object.assign(this, { command, options }); } },
        TaskGroup: { Build: 'build' },
    };
    const resolve = Module._resolveFilename;
    Module._resolveFilename = function (request, ...rest) {
        if (request === 'vscode' || request === 'vscode-languageclient/node') return request;
        return resolve.call(this, request, ...rest);
    };
    require.cache.vscode = { id: 'vscode', filename: 'vscode', loaded: true, exports: vscode };
    require.cache['vscode-languageclient/node'] = { loaded: true, exports: { LanguageClient } };
    try {
        // The real client module is a runtime dependency and loads.
        assert.strictEqual(typeof resolve('vscode-languageclient/node', module), 'string');
        const extension = require('../extension');
        const context = { subscriptions: [] };
        extension.activate(context);
        assert.strictEqual(registered.task[0], pkg.contributes.taskDefinitions[0].type);
        assert.strictEqual(registered.config[0], pkg.contributes.debuggers[0].type);
        assert.strictEqual(registered.adapter[0], pkg.contributes.debuggers[0].type);
        assert.strictEqual(started.length, 1);
        assert.deepStrictEqual(started[0].server, { command: '/opt/bin/tms7lsp', args: ['--stdio'] });
        assert.deepStrictEqual(started[0].client.documentSelector, [{ language: pkg.contributes.languages[0].id }]);
        // The trace setting the client reads is "<id>.trace.server".
        assert.ok(pkg.contributes.configuration.properties[`${started[0].id}.trace.server`]);
        const adapter = registered.adapter[1].createDebugAdapterDescriptor({ workspaceFolder: { uri: { fsPath: '/ws' } } });
        assert.deepStrictEqual([adapter.command, adapter.args, adapter.options], ['tms7dbg', ['--dap'], { cwd: '/ws' }]);
        // Without a source in the editor: the project file's tasks, asked of the server.
        vscode.workspace.workspaceFolders[0].uri.toString = () => 'file:///ws';
        const tasks = await registered.task[1].provideTasks();
        assert.deepStrictEqual(requests, [['tms7/projectCommands', { uri: 'file:///ws' }]]);
        assert.deepStrictEqual(tasks.map((t) => [t.name, t.execution.command, t.execution.options.cwd, t.definition.project]),
            [['project: link', 'make firmware', '/ws', true]]);
        await extension.deactivate();
    } finally {
        Module._resolveFilename = resolve;
        delete require.cache.vscode;
        delete require.cache['vscode-languageclient/node'];
    }
});
