"""Shrinks a program tree while it still shows a failure.

Passes, repeated until none makes progress: drop procs nobody calls, delete statements, replace a
compound statement by one of its bodies, delete output items, replace expressions by one of their
own subexpressions of the same type or by a literal, drop declarations nobody uses. A candidate
counts only when the compiler accepts it with exit status 0 (notes are allowed) and the evaluator
finds it fit.
"""

import copy
import os
import shutil
import sys
import tempfile
import time

import generate
import quibast
from quibast import (Proc, Forward, ConstGroup, VarGroup, IntLit, StrLit, VarRef, ArrElem, Substr, Call,
                     Output, If, While, Repeat, Loop, For, DoTimes, Case, CallStmt, Assign, Return,
                     FormatX, Label, Goto, AssignX, sub_exprs, walk_exprs, child_lists, all_lists)


def stmt_lists(prog):
    out = []
    for p in prog.procs():
        out.extend(all_lists(p.body))
    return out


def expr_slots(prog):
    """Every expression position in the bodies, outermost first."""
    out = []

    def visit(node):
        for g, s in sub_exprs(node):
            out.append((g, s))
            visit(g())

    for p in prog.procs():
        for g in p.locals:
            for d in getattr(g, 'decls', []):
                if d.init is not None and not isinstance(d.init, list):
                    out.append((lambda d=d: d.init, lambda v, d=d: setattr(d, 'init', v)))
                    visit(d.init)
        for lst in all_lists(p.body):
            for st in lst:
                visit(st)
    return out


def replacements(e):
    """Simpler expressions that may stand for e."""
    t = 'int' if e.t == 'int' else 'str'
    out = []
    for g, _ in sub_exprs(e):
        c = g()
        if (c.t == 'int') == (t == 'int') and c.t != 'none':
            out.append(c)
    if t == 'int':
        if not (isinstance(e, IntLit) and e.value in (0, 1)):
            out += [IntLit(0), IntLit(1)]
    else:
        if not (isinstance(e, StrLit) and e.text in ('', 'ab')):
            out += [StrLit(''), StrLit('ab')]
    return out


def references(prog):
    """Declarations and procs that some expression or statement names."""
    used = set()
    for p in prog.procs():
        nodes = []
        for g in p.locals:
            for d in getattr(g, 'decls', []):
                if d.init is not None and not isinstance(d.init, list):
                    nodes.append(d.init)
            if isinstance(g, ConstGroup):
                nodes.extend(c.expr for c in g.consts if c.expr is not None)
        for lst in all_lists(p.body):
            for st in lst:
                if isinstance(st, For):
                    used.add(st.var.decl)
                if isinstance(st, Assign) and isinstance(st.target, (VarRef, ArrElem, Substr)):
                    used.add(st.target.decl)
                for g, _ in sub_exprs(st):
                    nodes.append(g())
        for n in nodes:
            for e in walk_exprs(n):
                if isinstance(e, (VarRef, ArrElem, Substr, AssignX)):
                    used.add(e.decl)
                elif isinstance(e, Call):
                    used.add(e.proc)
                    for a in e.args:
                        if isinstance(a, VarRef):
                            used.add(a.decl)
    for it in prog.items:
        if isinstance(it, (ConstGroup,)):
            for c in it.consts:
                if c.expr is not None:
                    for e in walk_exprs(c.expr):
                        if isinstance(e, VarRef):
                            used.add(e.decl)
        if isinstance(it, VarGroup):
            for d in it.decls:
                inits = d.init if isinstance(d.init, list) else [d.init]
                for x in inits:
                    if x is not None:
                        for e in walk_exprs(x):
                            if isinstance(e, VarRef):
                                used.add(e.decl)
    return used


class Reducer:
    def __init__(self, pred, deadline):
        self.pred = pred
        self.deadline = deadline
        self.tests = 0

    def attempt(self, prog, count, apply):
        """Tries apply(copy, i) for i in range(count(prog)); keeps every change the predicate accepts."""
        progress = False
        i = 0
        while time.time() < self.deadline:
            n = count(prog)
            if i >= n:
                break
            cand = copy.deepcopy(prog)
            ok = apply(cand, i)
            self.tests += 1
            if ok and self.pred(cand):
                prog = cand
                progress = True
            else:
                i += 1
        return prog, progress

    def run(self, prog):
        while time.time() < self.deadline:
            progress = False
            for count, apply in self.passes():
                prog, p = self.attempt(prog, count, apply)
                progress |= p
            if not progress:
                break
        return prog

    def passes(self):
        def procs_count(prog):
            return len(prog.procs())

        def drop_proc(prog, i):
            p = prog.procs()[i]
            if p.name.lower() == 'main' or p in references(prog):
                return False
            prog.items = [it for it in prog.items if it is not p and not (isinstance(it, Forward) and it.proc is p)]
            return True

        def stmts_count(prog):
            return sum(len(l) for l in stmt_lists(prog))

        def locate(prog, i):
            for l in stmt_lists(prog):
                if i < len(l):
                    return l, i
                i -= len(l)
            return None, None

        def del_stmt(prog, i):
            l, k = locate(prog, i)
            del l[k]
            return True

        def del_half(prog, i):
            # delete the second half of the statement list number i
            ls = stmt_lists(prog)
            l = ls[i]
            if len(l) < 4:
                return False
            del l[len(l) // 2:]
            return True

        def lists_count(prog):
            return len(stmt_lists(prog))

        def inline(prog, i):
            l, k = locate(prog, i)
            s = l[k]
            subs = child_lists(s)
            if not subs:
                return False
            l[k:k + 1] = subs[0]
            return True

        def items_count(prog):
            n = 0
            for l in stmt_lists(prog):
                for s in l:
                    if isinstance(s, Output):
                        n += len(s.items)
            return n

        def del_item(prog, i):
            for l in stmt_lists(prog):
                for s in l:
                    if isinstance(s, Output):
                        if i < len(s.items):
                            if len(s.items) == 1 and s.kind != 'WriteLine':
                                return False
                            del s.items[i]
                            return True
                        i -= len(s.items)
            return False

        def slots_count(prog):
            return len(expr_slots(prog))

        def decls_count(prog):
            return len(all_decls(prog))

        def drop_decl(prog, i):
            grp, d = all_decls(prog)[i]
            if d in references(prog):
                return False
            if isinstance(grp, ConstGroup):
                # a constant without a value counts on from the one before it
                k = grp.consts.index(d)
                if d.expr is None or k + 1 < len(grp.consts) and grp.consts[k + 1].expr is None:
                    return False
                grp.consts.remove(d)
            else:
                grp.decls.remove(d)
            for p in [None] + prog.procs():
                holder = prog.items if p is None else p.locals
                for g in list(holder):
                    if isinstance(g, (ConstGroup, VarGroup)) and not (g.consts if isinstance(g, ConstGroup) else g.decls):
                        holder.remove(g)
            return True

        return [(procs_count, drop_proc), (lists_count, del_half), (stmts_count, del_stmt),
                (stmts_count, inline), (items_count, del_item), (decls_count, drop_decl)]

    def simplify_exprs(self, prog):
        """Replaces expressions by simpler ones; returns the new program and whether it changed."""
        progress = False
        i = 0
        while time.time() < self.deadline:
            slots = expr_slots(prog)
            if i >= len(slots):
                break
            opts = len(replacements(slots[i][0]()))
            done = False
            for j in range(opts):
                cand = copy.deepcopy(prog)
                g, s = expr_slots(cand)[i]
                s(replacements(g())[j])
                self.tests += 1
                if self.pred(cand):
                    prog = cand
                    progress = done = True
                    break
            if not done:
                i += 1
        return prog, progress

    def full(self, prog):
        while time.time() < self.deadline:
            prog = self.run(prog)
            prog, p = self.simplify_exprs(prog)
            if not p:
                break
        return prog


def all_decls(prog):
    out = []
    for it in prog.items:
        if isinstance(it, ConstGroup):
            out.extend((it, c) for c in it.consts)
        elif isinstance(it, VarGroup):
            out.extend((it, d) for d in it.decls)
    for p in prog.procs():
        for g in p.locals:
            if isinstance(g, ConstGroup):
                out.extend((g, c) for c in g.consts)
            else:
                out.extend((g, d) for d in g.decls)
    return out


def reduce_seed(seed, opts, kind, seconds=300):
    """Regenerates seed's program and shrinks it. Returns the check result of the smallest one."""
    import run
    prog = generate.generate(seed, opts['avoid'])
    workdir = tempfile.mkdtemp(prefix='reduce%d_' % seed, dir=opts.get('tmp'))
    first = run.check(prog, workdir, opts['qbx32'], opts['qbxrun'])
    if first is None:
        return None
    key = first.get('diags', [''])[0].split(')', 1)[-1].strip() if kind == 'compile' else None

    def pred(cand):
        res = run.check(cand, workdir, opts['qbx32'], opts['qbxrun'], strict=(kind == 'compile'))
        if res is None:
            return False
        if kind == 'compile':
            return res['kind'] == 'compile' and bool(res['diags']) and \
                res['diags'][0].split(')', 1)[-1].strip() == key
        return res['kind'] == 'differ'

    try:
        r = Reducer(pred, time.time() + seconds)
        small = r.full(prog)
        small.header = 'seed %d, reduced (%d candidates tried)' % (seed, r.tests)
        return run.check(small, workdir, opts['qbx32'], opts['qbxrun'], strict=False)
    finally:
        shutil.rmtree(workdir, ignore_errors=True)
