#!/usr/bin/env python3
"""How often the generated programs contain and execute each construct.

    coverage.py --seeds A B [--avoid-open] [--avoid FLAG ...]

For every construct: the number of programs that contain it and the number of times the evaluator
ran it over all programs (a construct in a branch never taken counts as contained, not run).
"""

import argparse
import collections
import os
import sys

sys.dont_write_bytecode = True      # no __pycache__ in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import evaluate   # noqa: E402
import generate   # noqa: E402
import quibast    # noqa: E402
from quibast import (Binary, Unary, StrCmp, In, Iif, Func, Builtin, Substr, Call, ArrElem, Assign, For,  # noqa: E402
                     Case, Goto, Label, Break, Continue, Return, Output, FormatX, VarRef, IntLit, Concat,
                     CallStmt, While, Repeat, Loop, DoTimes, If, Halt, IifStmt, all_lists, sub_exprs,
                     walk_exprs)


def expr_keys(e):
    n = type(e).__name__
    if isinstance(e, Binary):
        return ['op ' + e.op]
    if isinstance(e, Unary):
        return ['unary ' + e.op]
    if isinstance(e, StrCmp):
        return ['string ' + e.op]
    if isinstance(e, In):
        ks = ['in ' + ('string' if e.x.t != 'int' else 'integer')]
        if any(it.hi is not None for it in e.items):
            ks.append('in with range')
        return ks
    if isinstance(e, Iif):
        return ['iif ' + e.t]
    if isinstance(e, (Func, Builtin)):
        k = e.name + ('(v,b)' if e.name == 'str' and len(e.args) == 2 else '')
        return [k]
    if isinstance(e, Substr):
        return ['substring read ' + e.form + (' of a parameter' if e.decl.scope == 'p' else '')]
    if isinstance(e, Call):
        ks = ['call of a %s proc' % e.proc.ret]
        if getattr(e.proc, 'recursive', False):
            ks.append('recursive call')
        for prm in e.proc.params:
            if prm.byref:
                ks.append('var %s argument' % prm.kind)
            else:
                ks.append('%s argument' % prm.kind)
        return ks
    if isinstance(e, ArrElem):
        return ['array element read (%s)' % ('global' if e.decl.scope == 'g' else 'local')]
    if isinstance(e, FormatX):
        return ['Format']
    if isinstance(e, Concat):
        return ['concatenation']
    if isinstance(e, quibast.AssignX):
        return ['assignment expression (system mode)']
    if isinstance(e, IntLit):
        return ['literal ' + e.form]
    return []


def stmt_keys(s, loops):
    if isinstance(s, Assign):
        t = s.target
        if isinstance(t, Substr):
            return ['substring assignment ' + t.form + (' of a var parameter' if t.decl.scope == 'p' else '')]
        if isinstance(t, ArrElem):
            return ['array element assignment (%s)' % ('global' if t.decl.scope == 'g' else 'local')]
        d = t.decl
        return ['assignment to %s %s%s' % ({'g': 'global', 'l': 'local', 'p': 'parameter'}[d.scope],
                                            d.kind, ' (var)' if d.byref else '')]
    if isinstance(s, For):
        ks = ['for ' + ('downto' if s.down else 'to') + (' by' if s.step is not None else '')]
        if s.var.decl.scope == 'g':
            ks.append('for with a global variable')
        return ks
    if isinstance(s, Case):
        return ['case ' + ('integer' if s.sel.t == 'int' else 'string')] + \
            (['case otherwise'] if s.other is not None else []) + \
            (['case range'] if any(it.hi is not None for its, _ in s.whens for it in its) else [])
    if isinstance(s, (Break, Continue)):
        return ['%s in %s' % (type(s).__name__.lower(), loops[-1] if loops else '?')]
    if isinstance(s, Return):
        return ['return' + (' value' if s.e is not None else '')]
    if isinstance(s, Output):
        ks = [s.kind]
        if any(it.width is not None for it in s.items):
            ks.append('item with width')
        if any(it.e is None for it in s.items):
            ks.append('; item')
        return ks
    if isinstance(s, Goto):
        return ['goto']
    if isinstance(s, If):
        ks = ['if']
        if len(s.branches) > 1:
            ks.append('elseif')
        if s.els is not None:
            ks.append('else')
        if len(s.branches[0][1]) >= 12:
            ks.append('if with a long body')
        return ks
    return [{'While': 'while', 'Repeat': 'repeat', 'Loop': 'loop', 'DoTimes': 'do times',
             'Halt': 'halt', 'IifStmt': 'iif statement', 'CallStmt': 'call statement',
             'Label': 'label'}.get(type(s).__name__, type(s).__name__)]


def static_keys(prog):
    keys = set()
    keys.add('system mode (.si)' if prog.system else 'plain (.s)')

    def visit_list(lst, loops):
        labels_seen = set()
        for s in lst:
            keys.update(stmt_keys(s, loops))
            if isinstance(s, Label):
                labels_seen.add(s.label)
            if isinstance(s, Goto) or isinstance(s, If) and any(isinstance(x, Goto) for _, b in s.branches for x in b):
                g = s if isinstance(s, Goto) else [x for _, b in s.branches for x in b if isinstance(x, Goto)][0]
                keys.add('goto backward' if g.label in labels_seen else 'goto forward')
            for g, _ in sub_exprs(s):
                for e in walk_exprs(g()):
                    keys.update(expr_keys(e))
            if isinstance(s, CallStmt):
                for e in walk_exprs(s.call):
                    keys.update(expr_keys(e))
            kind = {'While': 'while', 'Repeat': 'repeat', 'Loop': 'loop', 'For': 'for', 'DoTimes': 'do'}.get(type(s).__name__)
            for sub in quibast.child_lists(s):
                visit_list(sub, loops + [kind] if kind else loops)

    for p in prog.procs():
        if p.ret != 'none':
            keys.add('%s proc' % p.ret)
        if getattr(p, 'recursive', False):
            keys.add('recursive proc')
        if p.forward:
            keys.add('forward')
        visit_list(p.body, [])
    for it in prog.items:
        if isinstance(it, quibast.Forward):
            keys.add('forward declaration')
    return keys


class CoverMachine(evaluate.Machine):
    def __init__(self, prog):
        super().__init__(prog)
        self.cover = collections.Counter()
        self.loops = []

    def ev(self, e, frame):
        for k in expr_keys(e):
            self.cover[k] += 1
        return super().ev(e, frame)

    def exec(self, s, frame):
        for k in stmt_keys(s, ['?']):
            if k.startswith(('break', 'continue')):
                k = k.split()[0] + ' (any loop)'
            self.cover[k] += 1
        return super().exec(s, frame)


def main(argv):
    ap = argparse.ArgumentParser()
    ap.add_argument('--seeds', nargs=2, type=int, required=True)
    ap.add_argument('--avoid', action='append', default=[])
    ap.add_argument('--avoid-open', action='store_true')
    a = ap.parse_args(argv)
    avoid = set(a.avoid) | (set(generate.OPEN) if a.avoid_open else set())
    programs = collections.Counter()
    runs = collections.Counter()
    lines = 0
    halted = 0
    n = 0
    for seed in range(*a.seeds):
        prog = generate.generate(seed, avoid)
        n += 1
        lines += quibast.to_source(prog).count('\n')
        programs.update(static_keys(prog))
        m = CoverMachine(prog)
        m.run()
        halted += m.halted
        runs.update(m.cover)
    print('%d programs, %.0f source lines on average, %d halt' % (n, lines / n, halted))
    print('%-44s %9s %11s' % ('construct', 'programs', 'executions'))
    for k in sorted(set(programs) | set(runs)):
        print('%-44s %9d %11d' % (k, programs[k], runs[k]))


if __name__ == '__main__':
    main(sys.argv[1:])
