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

// `text` assembled and linked with debug information as NAME.hex in a fresh
// folder; `body` runs with a started client, the image's and the source's paths.
async function withProgram(name, text, body) {
    const dir = fs.realpathSync(fs.mkdtempSync(path.join(os.tmpdir(), 'tms7dap-')));
    const source = path.join(dir, `${name}.zsx`);
    fs.writeFileSync(source, text);
    execFileSync(tool('TMS7_ASM'), ['--debug-info', `${name},${name}`], { cwd: dir, stdio: 'pipe' });
    execFileSync(tool('TMS7_LINK'), ['--debug-info', `${name}.r12`, '-o', `${name}.hex`], { cwd: dir, stdio: 'pipe' });
    const dc = new DebugClient(tool('TMS7_DBG'), '--dap', 'tms7');
    await dc.start();
    try {
        await body(dc, path.join(dir, `${name}.hex`), source);
    } finally {
        await dc.stop();
        fs.rmSync(dir, { recursive: true, force: true });
    }
}

test('a breakpoint, the stack, registers, steps both ways and the end', () => withProgram('main', SOURCE, async (dc, image, source) => {
    const launch = { program: image, acia: '0x0110' };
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
}));

const ECHO = [
    '* echo.zsx: echoes its serial input through SEND up to a line feed, then idles',  // 1
    '        NAME    ECHO',            // 2
    'ACIA    EQU     0110H',           // 3
    'COUNT   EQU     R20',             // 4
    '        ORG     0F000H',          // 5
    'START   MOV     %60H,B',          // 6
    '        LDSP',                    // 7
    '        CLR     COUNT',           // 8
    '        MOV     %15H,A',          // 9
    '        STA     @ACIA',           // 10: the receiver on
    'WAIT    LDA     @ACIA',           // 11
    '        AND     %1,A',            // 12
    '        JZ      WAIT',            // 13
    '        LDA     @ACIA+1',         // 14
    '        CALL    @SEND',           // 15
    '        CMP     %0AH,A',          // 16
    '        JNE     WAIT',            // 17
    '        DINT',                    // 18
    '        IDLE',                    // 19
    'SEND    STA     @ACIA+1',         // 20
    '        INC     COUNT',           // 21
    '        RETS',                    // 22
    '        ORG     0FFFEH',
    '        DATA    START',
    '        END     START',
    ''].join('\n');

test('serial input, a condition, a data breakpoint and back, memory and disassembly', () => withProgram('echo', ECHO, async (dc, image, source) => {
    // The input's C escape \n ends the echo.
    const echoed = dc.assertOutput('stdout', 'hi\n', 20000);
    await Promise.all([dc.waitForEvent('initialized'), dc.initializeRequest(),
                       dc.launch({ program: image, acia: '0x0110', input: 'hi\\n' })]);
    // The breakpoint in SEND lets 'h' pass and stops at 'i'.
    const set = await dc.setBreakpointsRequest({ source: { path: source },
                                                 breakpoints: [{ line: 21, condition: "A == 'i'" }] });
    assert.ok(set.body.breakpoints[0].verified);
    await Promise.all([dc.configurationDoneRequest(), dc.assertStoppedLocation('breakpoint', { line: 21 })]);
    assert.strictEqual((await dc.evaluateRequest({ expression: 'A', context: 'watch' })).body.result, '0x69');
    assert.strictEqual((await dc.evaluateRequest({ expression: 'COUNT' })).body.result, '0x0014');
    assert.strictEqual((await dc.evaluateRequest({ expression: 'R20', context: 'watch' })).body.result, '0x01');

    // Around the PC: the instructions before it from SEND on.
    const pc = (await dc.stackTraceRequest({ threadId: 1 })).body.stackFrames[0].instructionPointerReference;
    const code = (await dc.disassembleRequest({ memoryReference: pc, instructionOffset: -1,
                                                instructionCount: 3 })).body.instructions;
    assert.strictEqual(code.length, 3);
    assert.strictEqual(code[0].symbol, 'SEND');
    assert.strictEqual(code[0].line, 20);
    assert.strictEqual(code[1].address, pc);

    // A data breakpoint on COUNT stops after the INC that writes it;
    // stepping back lands on the INC's line again.
    const info = (await dc.dataBreakpointInfoRequest({ name: 'COUNT' })).body;
    assert.ok(info.accessTypes.includes('write'));
    const data = (await dc.setDataBreakpointsRequest({ breakpoints: [{ dataId: info.dataId,
                                                                      accessType: 'write' }] })).body;
    await dc.setBreakpointsRequest({ source: { path: source }, breakpoints: [] });
    const [, stopped] = await Promise.all([dc.continueRequest({ threadId: 1 }), dc.waitForEvent('stopped')]);
    assert.strictEqual(stopped.body.reason, 'data breakpoint');
    assert.deepStrictEqual(stopped.body.hitBreakpointIds, [data.breakpoints[0].id]);
    assert.strictEqual((await dc.evaluateRequest({ expression: 'R20', context: 'watch' })).body.result, '0x02');
    await Promise.all([dc.stepBackRequest({ threadId: 1 }), dc.assertStoppedLocation('step', { line: 21 })]);
    assert.strictEqual((await dc.evaluateRequest({ expression: 'R20', context: 'watch' })).body.result, '0x01');

    // Memory written is read back.
    await dc.customRequest('writeMemory', { memoryReference: '0x0040', data: 'q80=' });
    const read = await dc.customRequest('readMemory', { memoryReference: '0x0040', count: 2 });
    assert.strictEqual(read.body.data, 'q80=');

    // On to the end: the echo of the line feed, then IDLE.
    await dc.setDataBreakpointsRequest({ breakpoints: [] });
    const [, exited] = await Promise.all([dc.continueRequest({ threadId: 1 }), dc.waitForEvent('exited'),
                                          echoed]);
    assert.strictEqual(exited.body.exitCode, 0);
}));

test('a data breakpoint with a condition stops only where it holds', () => withProgram('echo', ECHO, async (dc, image, source) => {
    await Promise.all([dc.waitForEvent('initialized'), dc.initializeRequest(),
                       dc.launch({ program: image, acia: '0x0110', input: 'abc\\n', stopOnEntry: true })]);
    await Promise.all([dc.configurationDoneRequest(), dc.waitForEvent('stopped')]);
    const info = (await dc.dataBreakpointInfoRequest({ name: 'COUNT' })).body;
    // The INC of the third byte's echo; a condition that does not make sense is refused.
    const data = (await dc.setDataBreakpointsRequest({ breakpoints: [
        { dataId: info.dataId, accessType: 'write', condition: 'R20 == 3' },
        { dataId: info.dataId, condition: 'R20 == NOSUCH' }] })).body;
    assert.ok(data.breakpoints[0].verified);
    assert.ok(!data.breakpoints[1].verified);
    assert.match(data.breakpoints[1].message, /NOSUCH/);
    const [, stopped] = await Promise.all([dc.continueRequest({ threadId: 1 }), dc.waitForEvent('stopped')]);
    assert.strictEqual(stopped.body.reason, 'data breakpoint');
    assert.deepStrictEqual(stopped.body.hitBreakpointIds, [data.breakpoints[0].id]);
    const frame = (await dc.stackTraceRequest({ threadId: 1 })).body.stackFrames[0];
    assert.strictEqual(frame.source.path, source);
    assert.strictEqual(frame.line, 22);  // after the INC of line 21
    assert.strictEqual((await dc.evaluateRequest({ expression: 'R20', context: 'watch' })).body.result, '0x03');
    assert.strictEqual((await dc.evaluateRequest({ expression: 'A', context: 'watch' })).body.result, '0x63');
}));
