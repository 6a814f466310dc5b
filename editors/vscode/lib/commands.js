// What the extension runs, worked out from the settings without VS Code, so
// that node can test it: the language server's and the debug adapter's
// command lines, the assemble, link and simulate tasks, and the defaults of a
// launch configuration.
'use strict';
const path = require('node:path');

// The settings of package.json's "configuration", with their defaults; `get`
// is a WorkspaceConfiguration's get (key, default) or anything alike.
function readSettings(get) {
    const text = (key, fallback) => {
        const value = get(key, fallback);
        return typeof value === 'string' && value.trim() !== '' ? value.trim() : fallback;
    };
    const list = (key, fallback) => {
        const value = get(key, fallback);
        return Array.isArray(value) ? value.filter((v) => typeof v === 'string') : fallback;
    };
    return {
        serverEnable: get('server.enable', true) !== false,
        serverPath: text('server.path', 'tms7lsp'),
        debuggerPath: text('debugger.path', 'tms7dbg'),
        assemblerPath: text('assembler.path', 'tms7asm'),
        assemblerArguments: list('assembler.arguments', ['--debug-info']),
        linkerPath: text('linker.path', 'tms7link'),
        linkerArguments: list('linker.arguments', ['--debug-info']),
        simulatorPath: text('simulator.path', 'tms7sim'),
        simulatorArguments: list('simulator.arguments', ['--cycles=100M']),
    };
}

function serverCommand(settings) {
    return { command: settings.serverPath, args: ['--stdio'] };
}

function debugAdapterCommand(settings) {
    return { command: settings.debuggerPath, args: ['--dap'] };
}

const TASKS = ['assemble', 'link', 'simulate'];

// The names a source gives, relative to the workspace folder, in the form the
// tools take on their command lines ("/" between folders): the source, and
// the listing, object, image stem beside it.
function namesOf(workspaceFolder, file) {
    const relative = path.relative(workspaceFolder, path.resolve(workspaceFolder, file)).split(path.sep).join('/');
    const parsed = path.posix.parse(relative);
    const stem = parsed.dir ? `${parsed.dir}/${parsed.name}` : parsed.name;
    return { source: relative, stem, object: `${stem}.r12`, image: `${stem}.hex` };
}

// A task of the kind `task` ("assemble", "link", "simulate") for the source
// `file`: its label, command line and problem matchers. Every task runs in
// the workspace folder, so that the file names tms7asm reports are relative
// to it, as the problem matchers read them.
function taskFor(task, workspaceFolder, file, settings, extra = []) {
    if (!TASKS.includes(task)) throw new Error(`unknown tms7 task "${task}": ${TASKS.join(', ')}`);
    const n = namesOf(workspaceFolder, file);
    if (/[\s,]/.test(n.source)) {
        // The assembler splits its command tail at blanks and commas.
        throw new Error(`tms7asm cannot take a file name with blanks or commas: ${n.source}`);
    }
    const common = { task, cwd: workspaceFolder };
    if (task === 'assemble') {
        return {
            ...common,
            label: `assemble ${n.source}`,
            command: settings.assemblerPath,
            args: ['--gnu-errors', '--quiet', '--no-prompt', ...settings.assemblerArguments, ...extra,
                `${n.source},${n.stem},${n.stem}`],
            problemMatchers: ['$tms7asm', '$tms7asm-note'],
        };
    }
    if (task === 'link') {
        return {
            ...common,
            label: `link ${n.image}`,
            command: settings.linkerPath,
            args: [...settings.linkerArguments, ...extra, '-o', n.image, n.object],
            problemMatchers: [],
        };
    }
    return {
        ...common,
        label: `simulate ${n.image}`,
        command: settings.simulatorPath,
        args: [...settings.simulatorArguments, ...extra, n.image],
        problemMatchers: [],
    };
}

// The tasks of the project file's [commands], from the language server's
// answer to tms7/projectCommands: one shell command each, run in the
// workspace folder; the assemble command's output goes through the
// problem matchers. Empty without a project file or commands.
function projectTasks(answer, workspaceFolder) {
    const found = answer && answer.commands && typeof answer.commands === 'object' ? answer.commands : {};
    return TASKS.filter((task) => typeof found[task] === 'string' && found[task].trim() !== '').map((task) => ({
        task,
        project: true,
        cwd: workspaceFolder,
        label: `project: ${task}`,
        shell: found[task],
        problemMatchers: task === 'assemble' ? ['$tms7asm', '$tms7asm-note'] : [],
    }));
}

// The three default tasks of a source.
function defaultTasks(workspaceFolder, file, settings) {
    return TASKS.map((task) => taskFor(task, workspaceFolder, file, settings));
}

// Fills in what a launch configuration leaves out: F5 without a launch.json
// gives an empty one, which becomes a launch of the image of the source in
// the editor. Returns undefined when there is nothing to launch.
function resolveLaunch(config, workspaceFolder, activeFile) {
    const resolved = { ...config };
    if (!resolved.type && !resolved.request && !resolved.name) {
        if (!activeFile || !workspaceFolder) return undefined;
        Object.assign(resolved, { type: 'tms7dbg', request: 'launch', name: 'Debug the image of this source', stopOnEntry: true });
    }
    if (!resolved.program) {
        if (!activeFile || !workspaceFolder) return undefined;
        resolved.program = path.join(workspaceFolder, namesOf(workspaceFolder, activeFile).image);
    }
    return resolved;
}

module.exports = {
    readSettings, serverCommand, debugAdapterCommand, taskFor, defaultTasks, projectTasks, resolveLaunch, namesOf, TASKS,
};
