// Indentation: which lines indent the next one and which lines step back, read the way the editor
// reads the language configuration.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { test } from 'node:test';

const configuration = JSON.parse(readFileSync(new URL('../../language-configuration.json', import.meta.url), 'utf8'));
const rule = (r) => new RegExp(r.pattern, r.flags);
const increase = rule(configuration.indentationRules.increaseIndentPattern);
const decrease = rule(configuration.indentationRules.decreaseIndentPattern);

test('lines that indent the next line', async (t) => {
  const cases = [
    'proc Main()',
    '  integer proc Sum(integer a, integer b)',
    'string proc Name()',
    'public proc Count()',
    'protected string proc Secret()',
    'PROC Shout()',
    'menu Tools()',
    'menubar Bar()',
    'keydef Editing',
    'cmdmap Map',
    'datadef Names',
    'helpdef Help',
    'config',
    'dll "user32.dll"',
    'binary ["code.bin"]',
    '    if a > 1',
    'IF a',
    'elseif b',
    'else',
    'while i < 3',
    'repeat',
    'loop',
    'do 3 times',
    'for i = 1 to 3',
    'case x',
    '    when 1, 2',
    'otherwise',
    // A closing word in a string or a comment closes nothing.
    'if s == "end"',
    "while t <> 'endwhile'",
    'if a // endif comes later',
    'if a /* endif */',
  ];
  for (const line of cases) await t.test(line, () => assert.match(line, increase));
});

test('lines that do not indent the next line', async (t) => {
  const cases = [
    'forward proc Later()',
    'forward menu Tools',
    'forward keydef Editing',
    '  keydef = Editing',
    '  command = Open()',
    'integer n',
    'Message("if")',
    'x = "while"',
    '// if a',
    '#if DEBUG',
    '#else',
    'endif',
    'end',
    // Blocks opened and closed on one line.
    'if a Message(1) endif',
    'repeat x = x + 1 until x > 3',
    'proc Nothing() end',
    'loop break endloop',
    'while a Up() EndWhile',
    // Names that begin with a keyword.
    'format = 1',
    'ifx = 2',
    'loops = 3',
    'done()',
    'for_all = 4',
    'ending = 5',
    'menus = 6',
    'configure()',
    'keydefs = 7',
  ];
  for (const line of cases) await t.test(line, () => assert.doesNotMatch(line, increase));
});

test('lines that step back', async (t) => {
  const cases = [
    'end',
    'end Main',
    '  endif',
    'EndWhile',
    'until x > 3',
    'endloop',
    'enddo',
    'endfor',
    'endcase',
    'endconfig',
    'elseif b',
    'else',
    '    when 2',
    'otherwise',
  ];
  for (const line of cases) await t.test(line, () => assert.match(line, decrease));
});

test('lines that do not step back', async (t) => {
  const cases = ['ending = 1', 'endless()', '#endif', '// end', 'x = 1 // end', 'whenever = 1', 'if a', 'elsewhere()', 'untilNow = 1'];
  for (const line of cases) await t.test(line, () => assert.doesNotMatch(line, decrease));
});

test('comments and brackets', () => {
  assert.deepEqual(configuration.comments, { lineComment: '//', blockComment: ['/*', '*/'] });
  assert.deepEqual(configuration.brackets, [
    ['(', ')'],
    ['[', ']'],
  ]);
});
