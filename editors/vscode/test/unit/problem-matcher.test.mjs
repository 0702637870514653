// The $qbx32 problem matcher: what it takes from each line the compiler prints with
// --diagnostics=gnu, read the way the editor reads a problem pattern.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { mkdtempSync, readFileSync, realpathSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { test } from 'node:test';

const manifest = JSON.parse(readFileSync(new URL('../../package.json', import.meta.url), 'utf8'));
const matchers = manifest.contributes.problemMatchers.filter((m) => m.name === 'qbx32');

// The problem one line gives, or null when the line is no problem.
function problem(line) {
  const pattern = matchers[0].pattern;
  const m = new RegExp(pattern.regexp).exec(line);
  if (m === null) return null;
  const number = (i) => (m[i] === undefined ? undefined : Number(m[i]));
  return {
    file: m[pattern.file],
    line: number(pattern.line),
    column: number(pattern.column),
    severity: m[pattern.severity],
    message: m[pattern.message],
    code: m[pattern.code],
  };
}

test('one matcher named qbx32, owned by qbx32, files absolute or from the workspace folder', () => {
  assert.equal(matchers.length, 1);
  const [matcher] = matchers;
  assert.equal(matcher.owner, 'qbx32');
  assert.deepEqual(matcher.fileLocation, ['autoDetect', '${workspaceFolder}']);
  // Notes carry a word the editor does not know as a severity; they fall back to the default.
  assert.equal(matcher.severity, 'info');
});

test('lines of the GNU form', async (t) => {
  const cases = [
    [
      "/work/m/main.s:12:5: error: Undefined symbol 'Foo' encountered [2335]",
      { file: '/work/m/main.s', line: 12, column: 5, severity: 'error', message: "Undefined symbol 'Foo' encountered", code: '2335' },
    ],
    [
      '/work/m/lib.h:3:1: warning: Return value expected [1104]',
      { file: '/work/m/lib.h', line: 3, column: 1, severity: 'warning', message: 'Return value expected', code: '1104' },
    ],
    [
      '/work/m/main.s:9:2: note: Possibly infinite loop [3]',
      { file: '/work/m/main.s', line: 9, column: 2, severity: 'note', message: 'Possibly infinite loop', code: '3' },
    ],
    // A drive letter and backslashes.
    [
      'C:\\Macros\\main.s:4:10: error: syntax error [2333]',
      { file: 'C:\\Macros\\main.s', line: 4, column: 10, severity: 'error', message: 'syntax error', code: '2333' },
    ],
    // Blanks in the name.
    [
      '/work/my macros/a.s:1:1: error: invalid number [2205]',
      { file: '/work/my macros/a.s', line: 1, column: 1, severity: 'error', message: 'invalid number', code: '2205' },
    ],
    // Without a column.
    [
      '/work/m/main.s:7: error: Unexpected end-of-file [2326]',
      { file: '/work/m/main.s', line: 7, column: undefined, severity: 'error', message: 'Unexpected end-of-file', code: '2326' },
    ],
    // Brackets and colons inside the message.
    [
      "/work/m/main.s:2:8: error: '[' expected [2336]",
      { file: '/work/m/main.s', line: 2, column: 8, severity: 'error', message: "'[' expected", code: '2336' },
    ],
    [
      "/work/m/main.s:2:8: error: 'times' expected: see [here] [2336]",
      { file: '/work/m/main.s', line: 2, column: 8, severity: 'error', message: "'times' expected: see [here]", code: '2336' },
    ],
    // A detail line that follows a diagnostic carries no number.
    [
      '/work/m/main.s:5:3: note: allowed: 1..8',
      { file: '/work/m/main.s', line: 5, column: 3, severity: 'note', message: 'allowed: 1..8', code: undefined },
    ],
    // Without a position there is nothing to mark.
    ['qbx32: error: Too many open files [2310]', null],
    ['/work/m/main.s: error: Error opening file [2305]', null],
    ['Compiling...', null],
    ['', null],
  ];
  for (const [line, expected] of cases) {
    await t.test(line || '(empty line)', () => assert.deepEqual(problem(line), expected));
  }
});

// A source with a warning, an error and a note, and an include file with an error. Expected
// positions follow the language's rules: the warning stands at the 'end' that closes the integer
// proc; a tab is one column, so '12b' in "\tn = 12b" starts at column 6; the note stands at 'loop'.
test('what the compiler prints', { skip: process.env.QBX32 ? false : 'QBX32 names no compiler' }, () => {
  // The compiler prints full names, found from the working folder: no symbolic link in them.
  const folder = realpathSync(mkdtempSync(join(tmpdir(), 'quib-matcher-')));
  try {
    writeFileSync(
      join(folder, 'main.s'),
      'integer proc Two()\n\tMessage("two")\nend\n\nproc Main()\n\tinteger n\n\tn = 12b + Two()\n' +
        '\tMessage(n)\n\tloop\n\tendloop\nend\n',
    );
    writeFileSync(join(folder, 'lib.h'), '// constants\n\nconstant Small = 1\nconstant Bad = 0x1h\n');
    writeFileSync(join(folder, 'both.s'), '#include "lib.h"\n\nproc Main()\n\tMessage(Small)\nend\n');

    const run = (source) => {
      const r = spawnSync(process.env.QBX32, ['--diagnostics=gnu', source], { cwd: folder, encoding: 'utf8' });
      assert.equal(r.error, undefined);
      const lines = r.stderr.split('\n').filter((line) => line !== '');
      return { status: r.status, problems: lines.map((line) => problem(line) ?? line) };
    };

    const main = join(folder, 'main.s');
    assert.deepEqual(run('main.s'), {
      status: 2,
      problems: [
        { file: main, line: 3, column: 1, severity: 'warning', message: 'Return value expected', code: '1104' },
        { file: main, line: 7, column: 6, severity: 'error', message: 'invalid number', code: '2205' },
        { file: main, line: 9, column: 2, severity: 'note', message: 'Possibly infinite loop', code: '3' },
      ],
    });
    assert.deepEqual(run('both.s'), {
      status: 2,
      problems: [
        { file: join(folder, 'lib.h'), line: 4, column: 16, severity: 'error', message: 'invalid number', code: '2205' },
      ],
    });
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
});
