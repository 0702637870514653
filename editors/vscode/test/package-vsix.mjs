// Packages the extension into a .vsix in the folder given as the argument (offline: from the
// installed node_modules, the client bundled first), then checks what the package holds: exactly the
// files the editor needs, a manifest whose references all resolve inside the package, and a client
// bundle that loads with nothing but the editor's own module beside it.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import Module, { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { inflateRawSync } from 'node:zlib';

const root = resolve(fileURLToPath(new URL('..', import.meta.url)));
const outFolder = resolve(process.argv[2] ?? join(root, 'out'));
mkdirSync(outFolder, { recursive: true });
const manifest = JSON.parse(readFileSync(join(root, 'package.json'), 'utf8'));
const vsix = join(outFolder, `${manifest.name}-${manifest.version}.vsix`);

const vsce = join(root, 'node_modules', '@vscode', 'vsce', 'vsce');
const run = spawnSync(
  process.execPath,
  [vsce, 'package', '--no-dependencies', '--skip-license', '--allow-missing-repository', '--out', vsix],
  { cwd: root, encoding: 'utf8', stdio: ['ignore', 'pipe', 'pipe'] },
);
if (run.status !== 0) {
  process.stderr.write(run.stdout + run.stderr);
  throw new Error(`vsce package ended with status ${run.status}`);
}

// The entries of a zip archive, by name, from its central directory.
function readZip(bytes) {
  let end = bytes.length - 22;
  while (end >= 0 && bytes.readUInt32LE(end) !== 0x06054b50) end--;
  assert.ok(end >= 0, 'no end of central directory');
  const count = bytes.readUInt16LE(end + 10);
  let at = bytes.readUInt32LE(end + 16);
  const entries = new Map();
  for (let i = 0; i < count; i++) {
    assert.equal(bytes.readUInt32LE(at), 0x02014b50, 'central directory entry');
    const method = bytes.readUInt16LE(at + 10);
    const size = bytes.readUInt32LE(at + 20);
    const nameLength = bytes.readUInt16LE(at + 28);
    const extraLength = bytes.readUInt16LE(at + 30);
    const commentLength = bytes.readUInt16LE(at + 32);
    const local = bytes.readUInt32LE(at + 42);
    const name = bytes.toString('utf8', at + 46, at + 46 + nameLength);
    assert.equal(bytes.readUInt32LE(local), 0x04034b50, `local header of ${name}`);
    const data = local + 30 + bytes.readUInt16LE(local + 26) + bytes.readUInt16LE(local + 28);
    const stored = bytes.subarray(data, data + size);
    assert.ok(method === 0 || method === 8, `${name}: compression method ${method}`);
    entries.set(name, method === 8 ? inflateRawSync(stored) : stored);
    at += 46 + nameLength + extraLength + commentLength;
  }
  return entries;
}

const entries = readZip(readFileSync(vsix));
assert.deepEqual([...entries.keys()].sort(), [
  '[Content_Types].xml',
  'extension.vsixmanifest',
  'extension/dist/extension.js',
  'extension/language-configuration.json',
  'extension/package.json',
  'extension/readme.md',
  'extension/syntaxes/quib.tmLanguage.json',
]);

const text = (name) => entries.get(name).toString('utf8');
const packaged = JSON.parse(text('extension/package.json'));
const inPackage = (path) => `extension/${path.replace(/^\.\//, '')}`;
assert.ok(entries.has(inPackage(packaged.main)), `main ${packaged.main}`);
for (const language of packaged.contributes.languages) {
  JSON.parse(text(inPackage(language.configuration)));
}
for (const grammar of packaged.contributes.grammars) {
  assert.equal(JSON.parse(text(inPackage(grammar.path))).scopeName, grammar.scopeName);
}
assert.deepEqual(
  packaged.contributes.problemMatchers.map((m) => m.name),
  ['qbx32'],
);
assert.match(text('extension.vsixmanifest'), /<Identity [^>]*Id="quib"/);

// The bundle, alone in a folder without node_modules, loads with only "vscode" supplied from outside.
const scratch = mkdtempSync(join(tmpdir(), 'quib-vsix-'));
try {
  const bundle = join(scratch, 'extension.js');
  writeFileSync(bundle, entries.get('extension/dist/extension.js'));
  const asked = [];
  const anything = new Proxy(function () {}, { get: (_, key) => (key === Symbol.toPrimitive ? () => '' : anything), apply: () => anything, construct: () => anything });
  const load = Module._load;
  Module._load = function (request, parent, isMain) {
    if (request === 'vscode') return anything;
    if (!Module.isBuiltin(request) && parent?.filename === bundle) asked.push(request);
    return load.call(this, request, parent, isMain);
  };
  try {
    const extension = createRequire(join(dirname(bundle), 'x.js'))(bundle);
    assert.equal(typeof extension.activate, 'function');
    assert.equal(typeof extension.deactivate, 'function');
  } finally {
    Module._load = load;
  }
  assert.deepEqual(asked, [], 'modules the bundle asks for besides vscode and Node.js');
} finally {
  rmSync(scratch, { recursive: true, force: true });
}
console.log(`${vsix}: ${entries.size} entries, as expected`);
