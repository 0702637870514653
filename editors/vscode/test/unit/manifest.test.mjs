// The manifest against the client and the files it names: every setting the client reads is
// declared, and the grammar and the language configuration are where the manifest says.
import assert from 'node:assert/strict';
import { existsSync, readFileSync } from 'node:fs';
import { test } from 'node:test';

const read = (path) => readFileSync(new URL(`../../${path}`, import.meta.url), 'utf8');
const manifest = JSON.parse(read('package.json'));
const properties = manifest.contributes.configuration.properties;
const client = read('src/extension.ts');

test('every setting the client reads is declared, under the section it reads', () => {
  const read = [...client.matchAll(/settings\.get<[^>]*>\('([^']+)'/g)].map((m) => `quib.${m[1]}`);
  assert.deepEqual(read.sort(), ['quib.defines', 'quib.encoding', 'quib.server.arguments', 'quib.server.path']);
  for (const name of read) assert.ok(name in properties, name);
  assert.match(client, /getConfiguration\('quib'\)/);
});

test('a change of the settings that shape the server restarts it', () => {
  const watched = [...client.matchAll(/'(quib\.[a-z.]+)'/g)].map((m) => m[1]);
  for (const name of ['quib.server.path', 'quib.server.arguments', 'quib.defines', 'quib.encoding']) {
    assert.ok(watched.some((section) => name === section || name.startsWith(`${section}.`)), name);
  }
});

test('the declared settings', () => {
  assert.equal(properties['quib.server.path'].default, 'qbxls');
  assert.deepEqual(properties['quib.defines'].default, []);
  const define = new RegExp(properties['quib.defines'].items.pattern);
  for (const good of ['DEBUG', 'LIMIT=10', '_X1=0x10', ' B=-1 ']) assert.match(good, define);
  for (const bad of ['', '1X', 'A=', 'two words', '=5']) assert.doesNotMatch(bad, define);
  assert.equal(properties['quib.encoding'].default, '');
  // The trace setting is the one the language client looks up for the client id 'quib'.
  assert.match(client, /new LanguageClient\('quib',/);
  assert.deepEqual(properties['quib.trace.server'].enum, ['off', 'messages', 'verbose']);
});

test('a workspace that is not trusted cannot choose the program that runs', () => {
  const limits = manifest.capabilities.untrustedWorkspaces;
  assert.equal(limits.supported, 'limited');
  assert.deepEqual(limits.restrictedConfigurations.sort(), ['quib.server.arguments', 'quib.server.path']);
});

test('the language, its grammar and its configuration', () => {
  const [language] = manifest.contributes.languages;
  assert.equal(language.id, 'quib');
  assert.deepEqual(language.extensions, ['.s', '.si', '.ui']);
  assert.ok(existsSync(new URL(`../../${language.configuration}`, import.meta.url)));
  const [grammar] = manifest.contributes.grammars;
  assert.equal(grammar.language, 'quib');
  assert.equal(JSON.parse(read(grammar.path)).scopeName, grammar.scopeName);
  assert.equal(grammar.scopeName, 'source.quib');
});
