// The client side of qbxls: starts the configured server program over standard input and output for
// Quib documents, passes it the defines and the source encoding, and starts it anew when those
// settings change.
import * as os from 'os';
import * as vscode from 'vscode';
import {
  LanguageClient,
  LanguageClientOptions,
  ServerOptions,
  TransportKind,
} from 'vscode-languageclient/node';
import { initializationOptions, resolveServerPath } from './settings';

let client: LanguageClient | undefined;
let output: vscode.OutputChannel | undefined;
// Starts and stops run one after another, never two at once.
let pending: Promise<void> = Promise.resolve();

export function activate(context: vscode.ExtensionContext): Promise<void> {
  output = vscode.window.createOutputChannel('Quib Language Server');
  context.subscriptions.push(
    output,
    vscode.commands.registerCommand('quib.restartServer', () => restart()),
    vscode.workspace.onDidChangeConfiguration((event) => {
      const affects = ['quib.server', 'quib.defines', 'quib.encoding'].some((section) =>
        event.affectsConfiguration(section),
      );
      if (affects) void restart();
    }),
  );
  return restart();
}

export function deactivate(): Promise<void> {
  pending = pending.then(stop);
  return pending;
}

function restart(): Promise<void> {
  pending = pending.then(stop).then(start);
  return pending;
}

async function stop(): Promise<void> {
  const running = client;
  client = undefined;
  if (running === undefined) return;
  try {
    await running.stop();
  } catch (error) {
    output?.appendLine(`Stopping the server: ${String(error)}`);
  }
  await running.dispose();
}

async function start(): Promise<void> {
  const settings = vscode.workspace.getConfiguration('quib');
  const folder = vscode.workspace.workspaceFolders?.[0]?.uri;
  const folderPath = folder?.scheme === 'file' ? folder.fsPath : undefined;
  const resolved = resolveServerPath(settings.get<string>('server.path', 'qbxls'), folderPath, os.homedir());
  if ('error' in resolved) {
    void complain(`Quib: the language server setting quib.server.path is unusable: ${resolved.error}.`);
    return;
  }
  const { options, rejected } = initializationOptions(
    settings.get<unknown>('defines', []),
    settings.get<unknown>('encoding', ''),
  );
  if (rejected.length > 0) {
    void vscode.window.showWarningMessage(
      `Quib: quib.defines takes NAME or NAME=VALUE; left out: ${rejected.join(', ')}`,
    );
  }

  const serverOptions: ServerOptions = {
    command: resolved.program,
    args: settings.get<string[]>('server.arguments', []),
    transport: TransportKind.stdio,
    options: folderPath !== undefined ? { cwd: folderPath } : {},
  };
  const clientOptions: LanguageClientOptions = {
    documentSelector: [
      { scheme: 'file', language: 'quib' },
      { scheme: 'untitled', language: 'quib' },
    ],
    initializationOptions: options,
    outputChannel: output,
    synchronize: { configurationSection: 'quib' },
  };
  const created = new LanguageClient('quib', 'Quib Language Server', serverOptions, clientOptions);
  try {
    await created.start();
    client = created;
  } catch (error) {
    await created.dispose().catch(() => undefined);
    void complain(`Quib: the language server "${resolved.program}" did not start: ${String(error)}`);
  }
}

async function complain(message: string): Promise<void> {
  const choice = await vscode.window.showErrorMessage(message, 'Open Settings');
  if (choice === 'Open Settings') {
    await vscode.commands.executeCommand('workbench.action.openSettings', 'quib.server');
  }
}
