// The TMS7000 extension: starts the language server tms7lsp, offers the
// assemble, link and simulate tasks and starts tms7dbg --dap for debugging.
// What it runs is worked out in lib/commands.js, which node tests on its own.
'use strict';
const vscode = require('vscode');
const { LanguageClient } = require('vscode-languageclient/node');
const commands = require('./lib/commands');

let client;

const settings = () => commands.readSettings((key, fallback) => vscode.workspace.getConfiguration('tms7').get(key, fallback));

function folderOf(uri) {
    const folder = uri && vscode.workspace.getWorkspaceFolder(uri);
    return folder || (vscode.workspace.workspaceFolders || [])[0];
}

function activeSource() {
    const editor = vscode.window.activeTextEditor;
    return editor && editor.document.languageId === 'tms7000' && editor.document.uri.scheme === 'file'
        ? editor.document.uri
        : undefined;
}

function makeTask(definition, folder, file) {
    const plan = commands.taskFor(definition.task, folder.uri.fsPath, file, settings(), definition.args || []);
    const task = new vscode.Task(definition, folder, plan.label, 'tms7',
        new vscode.ProcessExecution(plan.command, plan.args, { cwd: plan.cwd }), plan.problemMatchers);
    if (definition.task === 'assemble' || definition.task === 'link') task.group = vscode.TaskGroup.Build;
    return task;
}

// The project file's commands, as the language server read them.
async function projectCommands(folder) {
    if (!client || !client.isRunning()) return undefined;
    try {
        return await client.sendRequest('tms7/projectCommands', { uri: folder.uri.toString() });
    } catch (error) {
        return undefined;
    }
}

function makeProjectTask(plan, folder) {
    const definition = { type: 'tms7', task: plan.task, project: true };
    const task = new vscode.Task(definition, folder, plan.label, 'tms7',
        new vscode.ShellExecution(plan.shell, { cwd: plan.cwd }), plan.problemMatchers);
    if (plan.task === 'assemble' || plan.task === 'link') task.group = vscode.TaskGroup.Build;
    return task;
}

const taskProvider = {
    async provideTasks() {
        const uri = activeSource();
        const folder = folderOf(uri);
        if (!folder) return [];
        const tasks = commands.projectTasks(await projectCommands(folder), folder.uri.fsPath)
            .map((plan) => makeProjectTask(plan, folder));
        if (!uri) return tasks;
        return tasks.concat(commands.TASKS.map((task) => {
            try {
                return makeTask({ type: 'tms7', task }, folder, uri.fsPath);
            } catch (error) {
                vscode.window.showWarningMessage(error.message);
                return undefined;
            }
        }).filter(Boolean));
    },
    async resolveTask(task) {
        const definition = task.definition;
        if (definition.project) {
            const folder = typeof task.scope === 'object' ? task.scope : folderOf(activeSource());
            if (!folder) return undefined;
            const plan = commands.projectTasks(await projectCommands(folder), folder.uri.fsPath)
                .find((p) => p.task === definition.task);
            return plan ? makeProjectTask(plan, folder) : undefined;
        }
        const folder = typeof task.scope === 'object' ? task.scope : folderOf(activeSource());
        const uri = activeSource();
        const file = definition.file || (uri && uri.fsPath);
        if (!folder || !file) return undefined;
        return makeTask(definition, folder, file);
    },
};

const debugConfigurations = {
    resolveDebugConfiguration(folder, config) {
        const uri = activeSource();
        const workspace = folder || folderOf(uri);
        const resolved = commands.resolveLaunch(config, workspace && workspace.uri.fsPath, uri && uri.fsPath);
        if (!resolved) vscode.window.showErrorMessage('TMS7000 debugging needs "program": the image to run.');
        return resolved;
    },
};

const debugAdapters = {
    createDebugAdapterDescriptor(session) {
        const { command, args } = commands.debugAdapterCommand(settings());
        const folder = session.workspaceFolder || folderOf(undefined);
        return new vscode.DebugAdapterExecutable(command, args, folder ? { cwd: folder.uri.fsPath } : {});
    },
};

function startServer() {
    const options = settings();
    if (!options.serverEnable) return;
    const { command, args } = commands.serverCommand(options);
    client = new LanguageClient('tms7', 'TMS7000 Language Server', { command, args }, {
        documentSelector: [{ language: 'tms7000' }],
        synchronize: { fileEvents: vscode.workspace.createFileSystemWatcher('**/tms7.toml') },
    });
    client.start().catch((error) => {
        vscode.window.showWarningMessage(`TMS7000: the language server ${command} did not start (${error.message}); ` +
            'set tms7.server.path, or tms7.server.enable to false.');
    });
}

function activate(context) {
    context.subscriptions.push(
        vscode.tasks.registerTaskProvider('tms7', taskProvider),
        vscode.debug.registerDebugConfigurationProvider('tms7dbg', debugConfigurations),
        vscode.debug.registerDebugAdapterDescriptorFactory('tms7dbg', debugAdapters),
    );
    startServer();
}

function deactivate() {
    return client ? client.stop() : undefined;
}

module.exports = { activate, deactivate };
