// What the language server is started with, worked out from the extension's settings. Nothing here
// talks to the editor, so that it can be checked on its own.
import * as path from 'path';

/** The `quib.server.path` setting turned into the program to start: `~` at the start stands for the
 *  home folder, `${workspaceFolder}` and `${userHome}` are replaced, a relative name with a folder
 *  part is taken from the workspace folder, and a bare name is left for `PATH` to find. Returns an
 *  error text instead when the setting cannot be resolved. */
export function resolveServerPath(
  setting: string,
  workspaceFolder: string | undefined,
  home: string,
): { program: string } | { error: string } {
  let program = setting.trim();
  if (program === '') program = 'qbxls';
  if (program === '~' || program.startsWith('~/') || program.startsWith('~\\')) {
    program = home + program.slice(1);
  }
  program = program.replace(/\$\{userHome\}/g, home);
  if (program.includes('${workspaceFolder}')) {
    if (workspaceFolder === undefined) {
      return { error: `"${setting}" names \${workspaceFolder}, but no folder is open` };
    }
    program = program.replace(/\$\{workspaceFolder\}/g, workspaceFolder);
  }
  const unknown = /\$\{[^}]*\}/.exec(program);
  if (unknown) return { error: `"${setting}": ${unknown[0]} is not known here` };
  const hasFolder = program.includes('/') || program.includes('\\');
  if (hasFolder && !path.isAbsolute(program)) {
    if (workspaceFolder === undefined) {
      return { error: `"${setting}" is relative to the workspace folder, but no folder is open` };
    }
    program = path.join(workspaceFolder, program);
  }
  return { program };
}

/** A constant given as `NAME` or `NAME=VALUE`, as the compiler's -d option takes it. */
const defineForm = /^[A-Za-z_][A-Za-z0-9_]*(=.+)?$/;

/** The options the server receives when it starts: the defines that have the right form (with
 *  blanks around them removed) and the source encoding when one is set; `rejected` lists the
 *  entries that were left out. */
export function initializationOptions(
  defines: unknown,
  encoding: unknown,
): { options: { defines: string[]; encoding?: string }; rejected: string[] } {
  const accepted: string[] = [];
  const rejected: string[] = [];
  if (Array.isArray(defines)) {
    for (const entry of defines) {
      if (typeof entry !== 'string') {
        rejected.push(String(entry));
        continue;
      }
      const text = entry.trim();
      if (text !== '') (defineForm.test(text) ? accepted : rejected).push(text);
    }
  } else if (defines !== undefined && defines !== null) {
    rejected.push(String(defines));
  }
  const options: { defines: string[]; encoding?: string } = { defines: accepted };
  if (typeof encoding === 'string' && encoding.trim() !== '') options.encoding = encoding.trim();
  return { options, rejected };
}
