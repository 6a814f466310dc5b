// tms7dbg --dap driven by the Debug Adapter Protocol's test client: a small
// program assembled and linked with debug information, a breakpoint on a
// source line, the stack and registers there, a step each way and the run
// to the end. TMS7_DBG, TMS7_ASM and TMS7_LINK name the built tools.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { execFileSync } = require('node:child_process');
const { DebugClient } = require('@vscode/debugadapter-testsupport');

const SOURCE = [
    '* main.zsx: sends "OK" on the serial port through SEND, then idles',
    '        NAME    MAIN',
    'ACIA    EQU     0110H',
    '        ORG     0F000H',
    'START   MOV     %60H,B',
    '        LDSP',
    '        MOV     %4FH,A',
    '        CALL    @SEND',
    '        MOV     %4BH,A',
    '        CALL    @SEND',
    '        DINT',
    '        IDLE',
    'SEND    STA     @ACIA+1',
    '        RETS',
    '        ORG     0FFFEH',
    '        DATA    START',
    '        END     START',
    ''].join('\n');

function tool(name) {
    const value = process.env[name];
    assert.ok(value, `${name} names the built tool`);
    return value;
}

test('a breakpoint, the stack, registers, steps both ways and the end', async () => {
    const dir = fs.realpathSync(fs.mkdtempSync(path.join(os.tmpdir(), 'tms7dap-')));
    const source = path.join(dir, 'main.zsx');
    fs.writeFileSync(source, SOURCE);
    execFileSync(tool('TMS7_ASM'), ['--debug-info', 'main,main'], { cwd: dir, stdio: 'pipe' });
    execFileSync(tool('TMS7_LINK'), ['--debug-info', 'main.r12', '-o', 'prog.hex'], { cwd: dir, stdio: 'pipe' });

    const dc = new DebugClient(tool('TMS7_DBG'), '--dap', 'tms7');
    await dc.start();
    try {
        const launch = { program: path.join(dir, 'prog.hex'), acia: '0x0110' };
        // SEND is on line 13, reached from line 8.
        await dc.hitBreakpoint(launch, { path: source, line: 13 });
        const stack = (await dc.stackTraceRequest({ threadId: 1 })).body.stackFrames;
        assert.strictEqual(stack.length, 2);
        assert.strictEqual(stack[0].name, 'SEND');
        assert.strictEqual(stack[0].source.path, source);
        assert.strictEqual(stack[1].line, 8);  // the call's line

        const registers = async () => {
            const scopes = (await dc.scopesRequest({ frameId: 0 })).body.scopes;
            assert.strictEqual(scopes[0].name, 'Registers');
            const list = (await dc.variablesRequest({ variablesReference: scopes[0].variablesReference })).body.variables;
            return Object.fromEntries(list.map(v => [v.name, v.value]));
        };
        assert.strictEqual((await registers()).A, '0x4F');
        assert.strictEqual((await registers()).PC, (await dc.evaluateRequest({ expression: 'SEND' })).body.result);

        // Over the store: the serial port sends the first byte.
        const output = dc.assertOutput('stdout', 'O');
        await Promise.all([dc.nextRequest({ threadId: 1 }), dc.assertStoppedLocation('step', { line: 14 })]);
        await output;
        await Promise.all([dc.stepBackRequest({ threadId: 1 }), dc.assertStoppedLocation('step', { line: 13 })]);

        // Without breakpoints the program runs to its IDLE.
        await dc.setBreakpointsRequest({ source: { path: source }, breakpoints: [] });
        const [, exited] = await Promise.all([dc.continueRequest({ threadId: 1 }), dc.waitForEvent('exited'),
                                              dc.waitForEvent('terminated')]);
        assert.strictEqual(exited.body.exitCode, 0);
    } finally {
        await dc.stop();
        fs.rmSync(dir, { recursive: true, force: true });
    }
});
