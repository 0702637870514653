// Sources that compile are highlighted without a single token marked invalid.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { test } from 'node:test';

const require = createRequire(import.meta.url);
const oniguruma = require('vscode-oniguruma');
const textmate = require('vscode-textmate');

await oniguruma.loadWASM(readFileSync(require.resolve('vscode-oniguruma/release/onig.wasm')).buffer);
const registry = new textmate.Registry({
  onigLib: Promise.resolve({
    createOnigScanner: (patterns) => new oniguruma.OnigScanner(patterns),
    createOnigString: (text) => new oniguruma.OnigString(text),
  }),
  loadGrammar: async (scope) =>
    scope === 'source.quib'
      ? textmate.parseRawGrammar(readFileSync(new URL('../../syntaxes/quib.tmLanguage.json', import.meta.url), 'utf8'), 'quib.tmLanguage.json')
      : null,
});
const grammar = await registry.loadGrammar('source.quib');

// Every token with an invalid.* scope, as "LINE:COLUMN TEXT".
function invalidTokens(source) {
  const found = [];
  let stack = textmate.INITIAL;
  source.split(/\r\n|\r|\n/).forEach((line, n) => {
    const result = grammar.tokenizeLine(line, stack);
    for (const token of result.tokens) {
      if (token.scopes.some((scope) => scope.startsWith('invalid.'))) {
        found.push(`${n + 1}:${token.startIndex + 1} ${line.slice(token.startIndex, token.endIndex)}`);
      }
    }
    stack = result.ruleStack;
  });
  return found;
}

// A source that uses every construct: directives, text lines, declarations of every kind, key
// assignments, keydef, cmdmap, menu and menu bar, data and help definitions, config, a dll block and
// every statement.
const everything = `// Everything at once.
config
    TabWidth = 4
    MouseBlockType = _LINE_
endconfig

#define LIMIT 10
#ifdef WIN32
#include ["lib.h"]
#else
#message "elsewhere"
#endif
$ A text line: with anything in it, even ' and " and <
constant First = 1, Second, Third = 0x10, Fourth = 'A'
integer count = 0FFh, mask = 1010b
string title[40] = "Quib", empty[]= ''
register regs
forward proc Later(integer n)
forward keydef Editing
dll "user32.dll"
    proc pascal MessageBeep(integer kind : long) : "MessageBeep"
end

integer proc Twice(integer n, var string s : strptr)
    integer i
    string part[20]
    for i = 1 to n by 1
        s = s + "x"
    endfor
    for i = n downto 1
        part = s[i:1]
        Message(part)
    endfor
    return (n * 2)
end Twice

proc Later(integer n)
    integer k = n mod 3, key
    again:
    if k == 0 and not (n > LIMIT)
        Message("zero", str(k, 16))
    elseif k in 1, 2..3
        k = abs(k) + max(1, 2) - min(3, 4) shl 1 shr 1
    else
        goto again
    endif
    while k < 10
        k = k + 1
        if k >= 5 break endif
    endwhile
    repeat
        k = k - 1
    until k <= 0
    loop
        if k <> 0 continue endif
        break
    endloop
    do 3 times
        k = iif(k > 1, k, 1)
    enddo
    key = <Alt X>
    case key
        when <F1>, <F2>
            Message(keyname(<F1>))
        when <a>..<z>
            Message(chr(asc("a")))
        otherwise
            Message(length(title), sizeof(title))
    endcase
    regs.ax = color(bright white on blue) & ~1 | 2 ^ 3
    if 1 == 1 and 2 <> 3 halt endif
end

proc Quiet()
end

<Alt X> Later(1)
<Ctrl K><B> Later(2)
<>> Later(3)
<=> Later(4)

keydef Editing
<Enter> Later(5)
end Editing

cmdmap Map
    default = Quiet()
    keydef = Editing
    [Up] Later(6)
end

menu Tools()
    title = "Tools"
    "&Open", Later(7)
    "-", , divide
    "&Count" [count : 5], Later(8), , "Counts"
end Tools

menubar Bar()
    "&Tools", Tools
end

datadef Names
    "one"
    "two"
end Names

helpdef Guide
    title = "Help"
    "A line of help"
end
`;

test('a source that uses every construct', () => {
  assert.deepEqual(invalidTokens(everything), []);
});

test('that source compiles', { skip: process.env.QBX32 ? false : 'QBX32 names no compiler' }, () => {
  const folder = mkdtempSync(join(tmpdir(), 'quib-everything-'));
  try {
    writeFileSync(join(folder, 'all.s'), everything);
    writeFileSync(join(folder, 'lib.h'), 'integer fromlib\n');
    const run = spawnSync(process.env.QBX32, ['--diagnostics=gnu', 'all.s'], { cwd: folder, encoding: 'utf8' });
    // Notes on names declared and not used, nothing worse.
    assert.equal(run.status, 0, run.stderr);
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
});

test('the sources of the repository', async (t) => {
  for (const path of ['examples/hello.s', 'tests/cross/sample.s']) {
    await t.test(path, () => {
      assert.deepEqual(invalidTokens(readFileSync(new URL(`../../../../${path}`, import.meta.url), 'latin1')), []);
    });
  }
});

test('what is marked invalid', () => {
  // One of each: an invalid number, an unterminated string, an unclosed key, an unknown directive,
  // a character that forms no token.
  assert.deepEqual(invalidTokens('n = 12b\ns = "open\n<Alt X\n#pragma\nx = a ! b\n'), [
    '1:5 12b',
    '2:5 "open',
    '3:1 <Alt X',
    '4:1 #pragma',
    '5:7 !',
  ]);
});
