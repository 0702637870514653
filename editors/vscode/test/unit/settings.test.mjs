// The settings turned into the server's program and its initialization options.
import assert from 'node:assert/strict';
import { mkdtempSync, rmSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, test } from 'node:test';
import { fileURLToPath } from 'node:url';
import * as esbuild from 'esbuild';

const here = fileURLToPath(new URL('.', import.meta.url));
const scratch = mkdtempSync(join(tmpdir(), 'quib-settings-'));
after(() => rmSync(scratch, { recursive: true, force: true }));
esbuild.buildSync({
  entryPoints: [join(here, '../../src/settings.ts')],
  outfile: join(scratch, 'settings.js'),
  bundle: true,
  platform: 'node',
  format: 'cjs',
  logLevel: 'error',
});
const { resolveServerPath, initializationOptions } = createRequire(import.meta.url)(join(scratch, 'settings.js'));

const home = '/home/ann';
const folder = '/work/macros';

test('the server path', async (t) => {
  const cases = [
    // setting, workspace folder, program or error
    ['qbxls', folder, { program: 'qbxls' }],
    ['', folder, { program: 'qbxls' }],
    ['   ', undefined, { program: 'qbxls' }],
    ['  /opt/qbx/bin/qbxls  ', folder, { program: '/opt/qbx/bin/qbxls' }],
    ['qbxls-2', undefined, { program: 'qbxls-2' }],
    ['~/bin/qbxls', undefined, { program: '/home/ann/bin/qbxls' }],
    ['${userHome}/bin/qbxls', undefined, { program: '/home/ann/bin/qbxls' }],
    ['${workspaceFolder}/build/qbxls', folder, { program: '/work/macros/build/qbxls' }],
    ['build/qbxls', folder, { program: '/work/macros/build/qbxls' }],
    ['./qbxls', folder, { program: '/work/macros/qbxls' }],
    ['../tools/qbxls', folder, { program: '/work/tools/qbxls' }],
    ['build/qbxls', undefined, { error: '"build/qbxls" is relative to the workspace folder, but no folder is open' }],
    ['${workspaceFolder}/qbxls', undefined, { error: '"${workspaceFolder}/qbxls" names ${workspaceFolder}, but no folder is open' }],
    ['${env:HOME}/qbxls', folder, { error: '"${env:HOME}/qbxls": ${env:HOME} is not known here' }],
  ];
  for (const [setting, workspace, expected] of cases) {
    await t.test(`${JSON.stringify(setting)} with ${workspace ?? 'no folder'}`, () => {
      assert.deepEqual(resolveServerPath(setting, workspace, home), expected);
    });
  }
});

test('the initialization options', async (t) => {
  const cases = [
    // defines, encoding, options, rejected
    [['DEBUG', 'LIMIT=10'], 'windows-1252', { defines: ['DEBUG', 'LIMIT=10'], encoding: 'windows-1252' }, []],
    [[' _UI_MACRO_ ', 'X=0x10', 'Y=-1'], ' utf-8 ', { defines: ['_UI_MACRO_', 'X=0x10', 'Y=-1'], encoding: 'utf-8' }, []],
    [[], '', { defines: [] }, []],
    [undefined, undefined, { defines: [] }, []],
    [['', '   '], '  ', { defines: [] }, []],
    [['bad name', '1X', 'A=', '=5', 'OK'], 7, { defines: ['OK'] }, ['bad name', '1X', 'A=', '=5']],
    [[5, null, 'B'], null, { defines: ['B'] }, ['5', 'null']],
    ['DEBUG', undefined, { defines: [] }, ['DEBUG']],
  ];
  for (const [defines, encoding, options, rejected] of cases) {
    await t.test(`${JSON.stringify(defines)} and ${JSON.stringify(encoding)}`, () => {
      assert.deepEqual(initializationOptions(defines, encoding), { options, rejected });
    });
  }
});
