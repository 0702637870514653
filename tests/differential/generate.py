#!/usr/bin/env python3
"""Random Quib programs for differential testing of the compiler's code.

generate(seed) returns a program tree (quibast); to_source prints it. Every program terminates:
loops count with counters that only their own loop statement assigns, recursion carries a depth
parameter, divisors are nonzero, array indexes are kept in range. The evaluator (evaluate.py)
computes the output; a program whose run it finds unfit (too long, an undecided case) is replaced
by the next attempt for the same seed.

Usage: generate.py SEED [--avoid FLAG ...] [--avoid-open]   prints the source (the first line, a
comment, says "system mode" for a program to be compiled as .si).
"""

import random
import sys

sys.dont_write_bytecode = True      # no __pycache__ in the source tree

from quibast import (VarDecl, ConstDecl, ConstGroup, VarGroup, Proc, Forward, Program, IntLit, StrLit,
                     VarRef, ArrElem, Unary, Binary, StrCmp, Concat, InItem, In, Iif, Func, Builtin,
                     FmtItem, FormatX, Substr, Call, Assign, CallStmt, IifStmt, If, While, Repeat, Loop,
                     For, DoTimes, Case, Goto, Label, Break, Continue, Return, Halt, Output, AssignX, to_source,
                     walk_exprs, all_lists, child_lists)
import evaluate

# Constructs that can be left out while a fault in the compiler or the interpreter is open
# (FINDINGS.md names the fault behind each flag). generate(seed, avoid={...}).
FLAGS = {
    'iif-chr': 'a character-valued branch of a string iif (FINDINGS 1)',
    'str-fold-concat': 'str() with a constant value in system mode, which is folded (FINDINGS 2)',
    'format-one-item': 'Format() with one item (FINDINGS 3)',
    'abs-bool': 'abs() of and/or/comparison (FINDINGS 4, not a fault)',
    'const-cmp': 'comparison of two string constants; length() of a character (FINDINGS 5)',
    'iif-bool-type': 'integer iif whose first value is a 0/1 literal or a comparison (FINDINGS 6, not a fault)',
    'return-stmts': 'return(value, statements) in system mode (FINDINGS 7 and 8)',
    'long-const-concat': 'a concatenation of constants longer than 255 characters (FINDINGS 9)',
}

# The flags of the faults that are open (FINDINGS.md); run.py uses them unless told otherwise.
OPEN = []

ALPHA = 'abcdeABCDE xyz019-+.:'
SMALL = 'abcAB '


class Ctx:
    """What the statement and expression generators may use inside one body."""

    def __init__(self, gen, proc):
        self.gen = gen
        self.proc = proc
        self.is_func = proc.ret != 'none'
        self.ints = []        # readable integer variables and constants
        self.wints = []       # assignable integer variables
        self.strs = []        # readable string variables
        self.wstrs = []       # assignable string variables
        self.arrs = []
        self.loops = []       # kinds of the enclosing loops
        self.depth = 0        # nesting of loop-like constructs (counter index)
        self.exit_labels = []
        self.no_calls = False
        self.calls_left = 6
        self.stmts_left = 60
        self.callable = []
        self.counters = {}
        self.writes_gstr = False


class Gen:
    def __init__(self, seed, avoid=()):
        self.r = random.Random(seed)
        self.avoid = set(avoid)
        self.n = 0
        self.system = self.r.random() < 0.35
        self.halt_left = 1 if self.r.random() < 0.2 else 0

    # ------------------------------------------------------------ helpers
    def name(self, prefix):
        self.n += 1
        return '%s%d' % (prefix, self.n)

    def chance(self, p):
        return self.r.random() < p

    def pick(self, seq):
        return self.r.choice(seq)

    def spell(self, name):
        if self.chance(0.12):
            return ''.join(c.upper() if self.chance(0.5) else c.lower() for c in name)
        return name

    def kw(self, s):
        x = self.r.random()
        s.kw = 0 if x < 0.8 else (1 if x < 0.9 else 2)
        if self.chance(0.04):
            s.comment = self.pick(['// %s' % self.name('note'), '/* %s */' % self.name('c'),
                                   '/* two\n   lines */'])
        return s

    def ref(self, d):
        return VarRef(d, self.spell(d.name))

    def text(self, lo=0, hi=6, alpha=ALPHA):
        return ''.join(self.pick(alpha) for _ in range(self.r.randint(lo, hi)))

    def strlit(self, lo=0, hi=6, alpha=ALPHA, char_ok=True):
        if hi > 1 and self.chance(0.03):
            hi = self.pick([40, 90, 130])
        t = self.text(lo, hi, alpha)
        if len(t) == 1 and not char_ok:
            t += 'q'
        return StrLit(t, self.pick('"\''))

    def intlit(self):
        x = self.r.random()
        if x < 0.55:
            v = self.r.randint(0, 20)
        elif x < 0.75:
            v = self.r.randint(-50, 300)
        elif x < 0.9:
            v = self.pick([255, 256, 65535, 65536, 1000000, 0x7FFFFFFF, -0x80000000, -1, 31, 32, 33,
                           0x12345678, -123456789])
        else:
            v = self.r.randint(-2 ** 31, 2 ** 31 - 1)
        form = 'dec'
        if v >= 0 and self.chance(0.2):
            form = self.pick(['hex', 'h', 'bin'])
        return IntLit(v, form)

    def small(self, lo, hi):
        return IntLit(self.r.randint(lo, hi))

    def paren(self, e):
        if self.chance(0.08):
            e.paren = True
        return e

    # ------------------------------------------------------------ integer expressions
    def int_leaf(self, c):
        x = self.r.random()
        if x < 0.45 and c.ints:
            return self.ref(self.pick(c.ints))
        if x < 0.55 and c.arrs:
            return self.arr_read(c)
        return self.intlit()

    def arr_read(self, c):
        d = self.pick(c.arrs)
        return ArrElem(d, self.arr_index(c, d), self.spell(d.name))

    def arr_index(self, c, d):
        n = d.size
        x = self.r.random()
        if x < 0.35:
            return IntLit(self.r.randint(0, n - 1))
        e = self.int_leaf(c) if self.chance(0.6) else self.int_expr(c, 1)
        if x < 0.6 and n & (n - 1) == 0:
            return Binary('&', e, IntLit(n - 1))
        if x < 0.8:
            return Func('abs', [Binary('mod', e, IntLit(n))])
        return Binary('mod', Binary('&', e, IntLit(0x7FFFFFFF)), IntLit(n))

    def nonzero(self, c, d):
        if self.chance(0.5):
            v = 0
            while v == 0:
                v = self.intlit().value
            return IntLit(v)
        return Binary('|', self.int_expr(c, d), IntLit(1))

    def bounded(self, c, lo, hi):
        """An integer expression whose value lies in lo..hi."""
        x = self.r.random()
        if x < 0.4:
            return IntLit(self.r.randint(lo, hi))
        e = self.int_leaf(c) if self.chance(0.7) else self.int_expr(c, 1)
        span = hi - lo
        if x < 0.7:
            m = 1
            while m * 2 - 1 <= span:
                m *= 2
            inner = Binary('&', e, IntLit(m - 1))
            return Binary('+', inner, IntLit(lo)) if lo else inner
        return Func('max', [Func('min', [e, IntLit(hi)]), IntLit(lo)])

    def int_expr(self, c, d, value=True):
        """An integer expression of nesting depth up to d. value: the value itself is used."""
        if d <= 0 or self.chance(0.2):
            return self.int_leaf(c)
        x = self.r.random()
        if x < 0.12:
            op = self.pick(['-', '-', '~', 'not', '+'])
            return self.paren(Unary(op, self.int_expr(c, d - 1)))
        if x < 0.45:
            op = self.pick(['+', '-', '*', '/', 'mod', '&', '|', '^', 'shl', 'shr', '+', '-', '*'])
            l = self.int_expr(c, d - 1)
            if self.system and c.wints and self.chance(0.1):
                v = self.pick(c.wints)
                l = AssignX(v, self.int_expr(c, d - 1), self.spell(v.name))
            if op in ('/', 'mod'):
                r = self.nonzero(c, d - 1)
            elif op in ('shl', 'shr') and self.chance(0.6):
                r = self.pick([self.small(0, 40), self.small(-3, 3), IntLit(32), IntLit(31)])
            elif op in ('+', '-') and self.chance(0.15):
                r = IntLit(self.pick([0, 1]))
            else:
                r = self.int_expr(c, d - 1)
            return self.paren(Binary(op, l, r))
        if x < 0.57:
            op = self.pick(['<', '<=', '>', '>=', '==', '<>'])
            return self.paren(self.compare(c, op, self.int_expr(c, d - 1), self.int_expr(c, d - 1), value))
        if x < 0.63:
            op = self.pick(['and', 'or'])
            return self.paren(Binary(op, self.int_expr(c, d - 1), self.int_expr(c, d - 1)))
        if x < 0.67:
            a = self.int_expr(c, d - 1)
            while 'iif-bool-type' in self.avoid and self.booltyped(a):
                a = self.int_expr(c, d - 1)
            return Iif(self.cond(c, d - 1), a, self.int_expr(c, d - 1))
        if x < 0.71:
            return self.in_expr(c, d)
        if x < 0.77:
            f = self.pick(['abs', 'min', 'max'])
            if f == 'abs':
                e = self.int_expr(c, d - 1)
                while 'abs-bool' in self.avoid and self.boolish(e):
                    e = self.int_expr(c, d - 1)
                return Func('abs', [e])
            return Func(f, [self.int_expr(c, d - 1), self.int_expr(c, d - 1)])
        if x < 0.83:
            if self.chance(0.5):
                e = self.str_expr(c, d - 1)
                if 'const-cmp' in self.avoid and e.t == 'chr' and not evaluate.is_const(e):
                    e = self.as_string(e)
                return Func('length', [e])
            return Func('asc', [self.nonempty_str(c, d - 1)])
        if x < 0.89:
            return self.str_cmp(c, d - 1)
        if x < 0.95:
            call = self.call_expr(c, 'int', d)
            if call is not None:
                return call
            return self.int_leaf(c)
        if self.chance(0.5):
            return Builtin('Pos', [self.needle(c), self.str_expr(c, d - 1)])
        return Builtin('Val', [self.short_str(c)])

    def booltyped(self, e):
        """Whether the compiler types e boolean (a 0/1 literal, a comparison, not, in)."""
        if isinstance(e, IntLit):
            return e.value in (0, 1)
        if isinstance(e, (Binary, StrCmp)):
            return e.op in ('and', 'or', '<', '<=', '>', '>=', '==', '<>')
        if isinstance(e, Unary):
            return e.op == 'not'
        if isinstance(e, In):
            return True
        if isinstance(e, Iif):
            return self.booltyped(e.a)
        return False

    def boolish(self, e):
        """Whether e's root is an operator with a boolean result."""
        return isinstance(e, (Binary, StrCmp)) and e.op in ('and', 'or', '<', '<=', '>', '>=', '==', '<>')

    def str_value(self, c, d):
        """The value of str(): not a constant where a constant one is avoided."""
        e = self.int_expr(c, d)
        if self.system and 'str-fold-concat' in self.avoid:
            while evaluate.is_const(e):
                vs = [v for v in c.ints if v.kind == 'int']
                e = self.ref(self.pick(vs)) if vs and self.chance(0.7) else self.int_expr(c, d)
        return e

    def compare(self, c, op, l, r, value):
        if op in ('==', '<>') and self.chance(0.2):
            r = IntLit(0)
        return Binary(op, l, r)

    def cond(self, c, d, boolean=False):
        """A condition: a comparison, a logical combination, or any integer expression.
        boolean: only forms whose value is 0 or 1."""
        x = self.r.random()
        if boolean and x >= 0.9:
            x = 0
        if x < 0.5 or d <= 0:
            op = self.pick(['<', '<=', '>', '>=', '==', '<>'])
            return self.compare(c, op, self.int_expr(c, max(d - 1, 0)), self.int_expr(c, max(d - 1, 0)), boolean)
        if x < 0.65:
            return Binary(self.pick(['and', 'or']), self.cond(c, d - 1, boolean), self.cond(c, d - 1, boolean))
        if x < 0.72:
            return Unary('not', self.cond(c, d - 1))
        if x < 0.82:
            return self.str_cmp(c, d - 1)
        if x < 0.9:
            return self.in_expr(c, d)
        return self.int_expr(c, d, value=False)

    def const_len(self, e):
        """The length of a constant string expression."""
        if isinstance(e, StrLit):
            return len(e.text)
        if isinstance(e, Concat):
            return sum(self.const_len(p) for p in e.parts)
        return 1 if e.t == 'chr' else 255

    def storage_of(self, e):
        """The string variables whose own storage e may be (a by-value string parameter refers to
        the caller's string, not to a copy, when the argument is a variable or an iif of one)."""
        if isinstance(e, VarRef):
            return {e.decl}
        if isinstance(e, Iif):
            return self.storage_of(e.a) | self.storage_of(e.b)
        return set()

    def as_string(self, e):
        """e as a string: a character (one-character literal, chr) gets an empty string appended."""
        if e.t == 'chr':
            return Concat([e, StrLit('')])
        return e

    def in_expr(self, c, d):
        if self.chance(0.65):
            x = self.int_expr(c, d - 1)
            items = []
            for _ in range(self.r.randint(1, 4)):
                if self.chance(0.4):
                    lo = self.r.randint(-5, 10)
                    items.append(InItem(IntLit(lo), IntLit(lo + self.r.randint(-1, 6))))
                elif self.chance(0.7):
                    items.append(InItem(self.small(-3, 12)))
                else:
                    items.append(InItem(self.int_expr(c, d - 1)))
            return In(x, items)
        x = self.as_string(self.str_expr(c, d - 1))
        items = []
        for _ in range(self.r.randint(1, 3)):
            if self.chance(0.3):
                items.append(InItem(self.strlit(0, 2, SMALL), self.strlit(0, 3, SMALL)))
            else:
                items.append(InItem(self.strlit(0, 3, SMALL) if self.chance(0.7) else self.str_expr(c, d - 1)))
        return In(x, items)

    def str_cmp(self, c, d):
        op = self.pick(['<', '<=', '>', '>=', '==', '<>'])
        l = self.str_expr(c, d)
        r = self.str_operand(c, d)
        while 'const-cmp' in self.avoid and evaluate.is_const(l) and evaluate.is_const(r):
            r = self.str_leaf(c) if c.strs and self.chance(0.5) else self.str_operand(c, d)
            if c.strs and evaluate.is_const(r):
                r = self.ref(self.pick(c.strs))
        return StrCmp(op, l, r)

    # ------------------------------------------------------------ string expressions
    def str_leaf(self, c):
        x = self.r.random()
        if x < 0.4 and c.strs:
            return self.ref(self.pick(c.strs))
        if x < 0.55 and c.strs:
            return self.substr(c)
        if x < 0.65:
            return Func('chr', [self.chr_code(c)])
        return self.strlit(0, 6, SMALL if self.chance(0.5) else ALPHA)

    def chr_code(self, c):
        if self.chance(0.4):
            return IntLit(self.r.randint(33, 126))
        base = self.pick([48, 65, 97])
        return Binary('+', IntLit(base), Binary('&', self.int_leaf(c), IntLit(self.pick([3, 7, 15]))))

    def substr(self, c, decl=None, target=False):
        d = decl or self.pick(c.strs)
        form = self.pick(['idx', 'len', 'rng'])
        a = self.start_expr(c, target)
        if form == 'idx':
            return Substr(d, 'idx', a, None, self.spell(d.name))
        if form == 'len':
            if self.chance(0.5):
                b = self.small(0, 7)
            else:
                b = self.bounded(c, 0, 8)
            return Substr(d, 'len', a, b, self.spell(d.name))
        if isinstance(a, IntLit) and self.chance(0.6):
            b = IntLit(a.value + self.r.randint(-1, 5))
        else:
            b = Binary('+', a, self.bounded(c, 0, 5))
            b = Binary('-', b, IntLit(1)) if self.chance(0.3) else b
        return Substr(d, 'rng', a, b, self.spell(d.name))

    def start_expr(self, c, target):
        if not target and self.chance(0.1):
            v = self.nonconst_int(c)
            if v is not None:
                # a start at or before the first character: only the positions that exist count
                return Binary('-', Binary('&', self.ref(v), IntLit(3)), IntLit(self.pick([2, 3, 4])))
        if self.chance(0.5):
            return self.small(1, 9)
        e = self.bounded(c, 1, 10)
        return e

    def nonconst_int(self, c):
        vs = [v for v in c.ints if v.kind == 'int']
        return self.pick(vs) if vs else None

    def nonempty_str(self, c, d):
        x = self.r.random()
        if x < 0.3:
            return self.strlit(1, 5)
        if x < 0.5:
            return Func('chr', [self.chr_code(c)])
        return Concat([self.str_operand(c, d), self.strlit(1, 2)])

    def short_str(self, c):
        """A string of at most 32 characters (Val's argument)."""
        x = self.r.random()
        if x < 0.3:
            return self.pick([StrLit(' -42x'), StrLit('+17'), StrLit('  9'), StrLit('abc'), StrLit(''),
                              StrLit('2147483648'), StrLit('-2147483649'), StrLit('99999999999'),
                              StrLit(' - 5'), StrLit('0012'), StrLit('-0')])
        if x < 0.6:
            return Func('str', [self.str_value(c, 1)])
        if x < 0.8 and c.strs:
            d = self.pick(c.strs)
            return Substr(d, 'len', self.small(1, 4), self.small(0, 12), self.spell(d.name))
        return Builtin('LeftStr', [self.str_expr(c, 1), self.small(-1, 20)])

    def needle(self, c):
        if self.chance(0.5):
            return self.strlit(0, 2, SMALL)
        if c.strs:
            d = self.pick(c.strs)
            return Substr(d, 'len', self.small(1, 4), self.small(0, 3), self.spell(d.name))
        return self.strlit(1, 2, SMALL)

    def str_operand(self, c, d):
        """A string operand that needs no parentheses (a concatenation gets them)."""
        e = self.str_expr(c, d)
        return e

    def str_expr(self, c, d):
        if d <= 0 or self.chance(0.25):
            return self.str_leaf(c)
        x = self.r.random()
        if x < 0.3:
            parts = [self.str_expr(c, d - 1) for _ in range(self.r.randint(2, 4))]
            flat = []
            for p in parts:
                if isinstance(p, Concat) and not p.paren and self.chance(0.5):
                    flat.extend(p.parts)
                else:
                    flat.append(p)
            e = Concat(flat)
            if 'long-const-concat' in self.avoid and evaluate.is_const(e) and self.const_len(e) > 255:
                e = Concat([self.ref(self.pick(c.strs)) if c.strs else StrLit('')] + flat)
            return e
        if x < 0.38:
            a, b = self.str_expr(c, d - 1), self.str_expr(c, d - 1)
            if 'iif-chr' in self.avoid:
                a, b = self.as_string(a), self.as_string(b)
            return Iif(self.cond(c, d - 1), a, b)
        if x < 0.5:
            if self.chance(0.5):
                return Func('str', [self.str_value(c, d - 1)])
            b = self.pick([IntLit(2), IntLit(8), IntLit(10), IntLit(16), IntLit(36), IntLit(0), IntLit(1),
                           IntLit(37), IntLit(-2), IntLit(3)])
            if self.chance(0.3):
                b = self.bounded(c, 0, 40)
            return Func('str', [self.str_value(c, d - 1), b])
        if x < 0.6:
            call = self.call_expr(c, 'str', d)
            if call is not None:
                return call
            return self.str_leaf(c)
        if x < 0.85:
            b = self.pick(['SubStr', 'LeftStr', 'RightStr', 'Upper', 'Lower', 'Trim'])
            s = self.str_expr(c, d - 1)
            if b == 'SubStr':
                args = [s, self.pick([self.small(-2, 10), self.bounded(c, 0, 12)])]
                if self.chance(0.7):
                    args.append(self.pick([self.small(-1, 8), self.bounded(c, 0, 9)]))
                return Builtin(b, args)
            if b in ('LeftStr', 'RightStr'):
                return Builtin(b, [s, self.pick([self.small(-2, 12), self.bounded(c, 0, 15)])])
            if b == 'Trim' and self.chance(0.5):
                s = Concat([StrLit('  '), s, StrLit(' ')])
            return Builtin(b, [s])
        if x < 0.9:
            items = self.items(c, d - 1, 3)
            if len(items) == 1 and 'format-one-item' in self.avoid:
                items.append(FmtItem(self.str_leaf(c)))
            return FormatX(items)
        return self.str_leaf(c)

    # ------------------------------------------------------------ calls
    def call_expr(self, c, ret, d):
        if c.no_calls or c.calls_left <= 0:
            return None
        cands = [p for p in c.callable if p.ret == ret]
        if not cands:
            return None
        p = self.pick(cands)
        return self.make_call(c, p, d)

    def make_call(self, c, p, d):
        """A call of p, or None when its var arguments cannot be supplied."""
        c.calls_left -= 1
        args = []
        used_vars = set()
        for i, prm in enumerate(p.params):
            if i == 0 and p.recursive:
                if p is c.proc:
                    args.append(Binary('-', self.ref(c.depth_param), IntLit(self.pick([1, 1, 2]))))
                else:
                    args.append(self.bounded(c, 0, 3))
                continue
            if getattr(prm, 'loopvar', False):
                # the caller's own local: nothing else in the call can change it
                pool = [v for v in c.wints if v.scope == 'l' and v not in used_vars]
                if not pool:
                    return None
                v = self.pick(pool)
                used_vars.add(v)
                args.append(VarRef(v, self.spell(v.name)))
                continue
            if prm.byref:
                pool = c.wints if prm.kind == 'int' else c.wstrs
                pool = [v for v in pool if v not in used_vars]
                if not pool:
                    return None
                v = self.pick(pool)
                used_vars.add(v)
                args.append(VarRef(v, self.spell(v.name)))
            elif prm.kind == 'int':
                args.append(self.int_expr(c, max(d - 1, 0)))
            else:
                args.append(None)
        # by-value strings last: a plain variable must not be one passed by var in the same call,
        # and a variable that may be a global one only when the callee never changes global strings
        for i, prm in enumerate(p.params):
            if args[i] is not None:
                continue
            for _ in range(10):
                e = self.str_expr(c, max(d - 1, 0))
                if any(v in used_vars or v.scope != 'l' and (p.writes_gstr or p.writes_gstr is None)
                       for v in self.storage_of(e)):
                    continue
                break
            else:
                e = self.strlit()
            args[i] = e
        if p is not c.proc and p.writes_gstr:
            c.writes_gstr = True
        if p is c.proc:
            c.self_calls += 1
        for v in used_vars:
            if v.kind == 'str' and v.scope == 'g':
                c.writes_gstr = True
        return Call(p, args, self.spell(p.name))

    # ------------------------------------------------------------ output items
    def items(self, c, d, n):
        out = []
        for _ in range(self.r.randint(1, n)):
            x = self.r.random()
            if x < 0.1:
                out.append(FmtItem(None))
                continue
            if x < 0.5:
                e = self.int_expr(c, d)
            elif x < 0.6:
                e = self.cond(c, d)
            else:
                e = self.str_expr(c, d)
            w = None
            if self.chance(0.15):
                w = self.pick([self.small(-12, 12), self.bounded(c, 0, 9)])
            out.append(FmtItem(e, w))
        return out

    def message(self, c, d=2):
        items = []
        if self.chance(0.6):
            items.append(FmtItem(StrLit(self.name('m') + ':')))
        items.extend(self.items(c, d, 4))
        return self.kw(Output('Message', items))

    def show(self, c, decl):
        """Message that prints a variable after it changed."""
        tag = StrLit(self.name('v') + '=')
        if decl.kind == 'arr':
            return None
        return self.kw(Output('Message', [FmtItem(tag), FmtItem(self.ref(decl))]))

    # ------------------------------------------------------------ statements
    def stmts(self, c, n):
        out = []
        for _ in range(n):
            if c.stmts_left <= 0:
                break
            out.extend(self.stmt(c))
        return out

    def stmt(self, c):
        c.stmts_left -= 1
        x = self.r.random()
        nested = c.depth < 3
        if x < 0.2:
            return self.assign_int(c)
        if x < 0.3:
            return self.assign_str(c)
        if x < 0.35 and c.wstrs:
            d = self.pick_str_target(c)
            t = self.substr(c, d, target=True)
            if d.scope == 'g':
                c.writes_gstr = True
            out = [self.kw(Assign(t, self.str_expr(c, 2)))]
            if self.chance(0.7):
                out.append(self.show(c, d))
            return out
        if x < 0.38 and c.arrs:
            d = self.pick(c.arrs)
            t = ArrElem(d, self.arr_index(c, d), self.spell(d.name))
            out = [self.kw(Assign(t, self.int_expr(c, 2)))]
            if self.chance(0.6):
                out.append(self.kw(Output('Message', [FmtItem(StrLit(self.name('a'))), FmtItem(self.arr_read_of(c, d))])))
            return out
        if x < 0.48:
            return [self.message(c)]
        if x < 0.51:
            return self.write_pair(c)
        if x < 0.6:
            return [self.if_stmt(c)]
        if x < 0.7 and nested:
            return self.loop_stmt(c)
        if x < 0.75 and nested:
            return [self.case_stmt(c)]
        if x < 0.8:
            s = self.call_stmt(c)
            if s:
                return s
            return [self.message(c)]
        if x < 0.84 and nested:
            return self.goto_stmt(c)
        if x < 0.88 and c.loops:
            return [self.jump_out(c)]
        if x < 0.9:
            return [self.early_return(c)]
        if x < 0.91 and self.halt_left:
            self.halt_left -= 1
            return [self.kw(If([(self.cond(c, 2), [self.message(c, 1), self.kw(Halt())])], None))]
        if x < 0.92:
            return [self.kw(IifStmt(Iif(self.cond(c, 1), self.int_expr(c, 1), self.int_expr(c, 1))))]
        if x < 0.94 and nested:
            return [self.big_if(c)]
        return self.assign_int(c)

    def arr_read_of(self, c, d):
        return ArrElem(d, IntLit(self.r.randint(0, d.size - 1)), self.spell(d.name))

    def assign_int(self, c):
        if not c.wints:
            return [self.message(c)]
        d = self.pick(c.wints)
        out = [self.kw(Assign(VarRef(d, self.spell(d.name)), self.int_expr(c, 3)))]
        if self.chance(0.7):
            out.append(self.show(c, d))
        return out

    def assign_str(self, c):
        if not c.wstrs:
            return [self.message(c)]
        d = self.pick_str_target(c)
        if d.scope == 'g':
            c.writes_gstr = True
        out = [self.kw(Assign(VarRef(d, self.spell(d.name)), self.str_expr(c, 3)))]
        if self.chance(0.7):
            out.append(self.show(c, d))
        return out

    def pick_str_target(self, c):
        """A string variable to assign; var parameters (stores through the reference) half the time."""
        params = [d for d in c.wstrs if d.scope == 'p']
        if params and self.chance(0.5):
            return self.pick(params)
        return self.pick(c.wstrs)

    def write_pair(self, c):
        out = [self.kw(Output('Write', self.items(c, 2, 3)))]
        saved = c.no_calls
        c.no_calls = True
        if self.chance(0.3):
            out.append(self.kw(Output('Write', self.items(c, 2, 2))))
        items = self.items(c, 1, 2) if self.chance(0.8) else []
        c.no_calls = saved
        out.append(self.kw(Output('WriteLine', items)))
        return out

    def if_stmt(self, c):
        branches = [(self.cond(c, 2), self.block(c, 1, 4))]
        while self.chance(0.3):
            branches.append((self.cond(c, 2), self.block(c, 1, 3)))
        els = self.block(c, 1, 3) if self.chance(0.4) else None
        return self.kw(If(branches, els))

    def big_if(self, c):
        body = []
        for _ in range(self.r.randint(12, 30)):
            if self.chance(0.5) and c.wints:
                d = self.pick(c.wints)
                body.append(self.kw(Assign(VarRef(d, d.name), self.int_expr(c, 1))))
            body.append(self.message(c, 1))
        els = None
        if self.chance(0.5):
            els = [self.message(c, 1) for _ in range(self.r.randint(1, 25))]
        return self.kw(If([(self.cond(c, 1), body)], els))

    def block(self, c, lo, hi):
        b = self.stmts(c, self.r.randint(lo, hi))
        return b or [self.message(c, 1)]

    def counter(self, c):
        """The loop counter of the current depth (a local integer only loop statements assign)."""
        k = c.counters.get(c.depth)
        if k is None:
            k = VarDecl(self.name('k'), 'int', 'l')
            k.counter = True
            c.counters[c.depth] = k
        return k

    def enter(self, c, kind, k=None):
        c.loops.append(kind)
        c.depth += 1
        if k is not None:
            c.ints.append(k)

    def leave(self, c, k=None):
        c.loops.pop()
        c.depth -= 1
        if k is not None:
            c.ints.remove(k)

    def loop_body(self, c, lo=1, hi=4):
        if self.chance(0.08):
            body = []
            for _ in range(self.r.randint(10, 20)):
                body.append(self.message(c, 1))
            return body
        return self.block(c, lo, hi)

    def loop_stmt(self, c):
        kind = self.pick(['while', 'repeat', 'loop', 'for', 'for', 'do'])
        exit_label = None
        if self.chance(0.15):
            exit_label = self.name('Lx')
            c.exit_labels.append(exit_label)
        if kind == 'for':
            out = self.for_stmt(c)
        elif kind == 'do':
            count = self.pick([self.small(-1, 4), self.bounded(c, 0, 3),
                               Func('min', [self.int_expr(c, 1), IntLit(3)])])
            self.enter(c, 'do')
            body = self.loop_body(c)
            self.leave(c)
            out = [self.kw(DoTimes(count, body))]
        else:
            k = self.counter(c)
            init = self.kw(Assign(VarRef(k, k.name), IntLit(0)))
            n = self.pick([self.small(0, 4), self.bounded(c, 0, 4)])
            inc = self.kw(Assign(VarRef(k, k.name), Binary('+', VarRef(k, self.spell(k.name)), IntLit(1))))
            self.enter(c, kind, k)
            if kind == 'while':
                test = Binary('<', VarRef(k, k.name), n)
                if self.chance(0.3):
                    test = Binary(self.pick(['and', 'and', 'or']), test, self.cond(c, 1))
                    if test.op == 'or':
                        test = Binary('and', Binary('<', VarRef(k, k.name), IntLit(6)), test)
                body = [inc] + self.loop_body(c)
                s = While(test, body)
            elif kind == 'repeat':
                body = [inc] + self.loop_body(c)
                test = Binary('>=', VarRef(k, k.name), n)
                if self.chance(0.3):
                    test = Binary('or', test, self.cond(c, 1))
                s = Repeat(body, test)
            else:
                brk = self.kw(If([(Binary('>', VarRef(k, k.name), n), [self.kw(Break())])], None))
                body = [inc, brk] + self.loop_body(c)
                s = Loop(body)
            self.leave(c, k)
            out = [init, self.kw(s)]
        if exit_label is not None:
            c.exit_labels.pop()
            if self.used_label(out, exit_label):
                out.append(Label(exit_label))
        if self.chance(0.4):
            out.append(self.message(c, 1))
        return out

    def used_label(self, stmts, label):
        for lst in all_lists(stmts):
            for s in lst:
                if isinstance(s, Goto) and s.label == label:
                    return True
        return False

    def for_stmt(self, c):
        var = None
        if c.loopvar is not None and c.depth == 0 and self.chance(0.6):
            var = c.loopvar
        if c.gcounters is not None and self.chance(0.3):
            var = c.gcounters.get(c.depth)
            if var is None:
                var = VarDecl(self.name('gk'), 'int', 'g')
                var.counter = True
                c.gcounters[c.depth] = var
                self.global_counters.append(var)
        if var is None:
            var = self.counter(c)
        if var is c.loopvar:
            c.ints.remove(var)
        down = self.chance(0.35)
        start = self.bounded(c, -3, 4) if not down else self.bounded(c, 0, 7)
        limit = self.bounded(c, -2, 6) if not down else self.bounded(c, -3, 3)
        step = None
        if self.chance(0.35):
            step = self.pick([self.small(1, 3), self.bounded(c, 1, 3)])
        self.enter(c, 'for', var)
        body = self.loop_body(c)
        self.leave(c, var)
        if var is c.loopvar:
            c.ints.append(var)
        s = self.kw(For(VarRef(var, self.spell(var.name)), start, limit, down, step, body))
        out = [s]
        if self.chance(0.3):
            out.append(self.kw(Output('Message', [FmtItem(StrLit(self.name('f') + ' ')), FmtItem(VarRef(var, var.name))])))
        return out

    def jump_out(self, c):
        """break, continue or goto to an exit label, mostly under a condition."""
        opts = ['break']
        if any(k != 'repeat' for k in c.loops):
            opts.append('continue')
        if c.exit_labels:
            opts.append('goto')
        k = self.pick(opts)
        if k == 'break':
            s = self.kw(Break())
        elif k == 'continue':
            s = self.kw(Continue())
        else:
            s = self.kw(Goto(self.pick(c.exit_labels)))
        body = [s]
        if self.chance(0.4):
            body.insert(0, self.message(c, 1))
        return self.kw(If([(self.rare(c), body)], None))

    def early_return(self, c):
        p = c.proc
        if p.name == 'Main' and self.chance(0.8):
            return self.message(c)
        if p.ret == 'none':
            r = self.kw(Return(None))
        elif p.ret == 'int':
            r = self.kw(Return(self.int_expr(c, 2)))
        else:
            r = self.kw(Return(self.str_expr(c, 2)))
        return self.kw(If([(self.rare(c), [r])], None))

    def return_stmts(self, c):
        """Statements that run between a return's value and the return (system mode), or None."""
        if not self.system or 'return-stmts' in self.avoid or not self.chance(0.3):
            return None
        out = []
        for _ in range(self.r.randint(1, 3)):
            x = self.r.random()
            if x < 0.4 and c.wints:
                d = self.pick(c.wints)
                out.append(self.kw(Assign(VarRef(d, d.name), self.int_expr(c, 2))))
            elif x < 0.6 and c.wstrs:
                d = self.pick(c.wstrs)
                out.append(self.kw(Assign(VarRef(d, d.name), self.str_expr(c, 2))))
            else:
                out.append(self.message(c, 2))
        return out

    def rare(self, c):
        """A condition that is mostly false, for jumps that skip the rest of a body."""
        return Binary('and', self.cond(c, 1), self.cond(c, 1))

    def goto_stmt(self, c):
        if self.chance(0.5):
            # forward: skip a few statements
            lab = self.name('Lf')
            g = self.kw(Goto(lab))
            first = self.kw(If([(self.rare(c), [g])], None)) if self.chance(0.9) else g
            mid = self.block(c, 1, 3)
            return [first] + mid + [Label(lab)]
        # backward: a counted loop made of a label and a conditional goto
        k = self.counter(c)
        lab = self.name('Lb')
        init = self.kw(Assign(VarRef(k, k.name), IntLit(0)))
        inc = self.kw(Assign(VarRef(k, k.name), Binary('+', VarRef(k, k.name), IntLit(1))))
        n = self.pick([self.small(1, 4), self.bounded(c, 0, 3)])
        c.depth += 1
        c.ints.append(k)
        mid = self.block(c, 1, 3)
        c.ints.remove(k)
        c.depth -= 1
        back = self.kw(If([(Binary('<', VarRef(k, k.name), n), [self.kw(Goto(lab))])], None))
        return [init, Label(lab), inc] + mid + [back]

    def case_stmt(self, c):
        whens = []
        if self.chance(0.6):
            sel = self.pick([Binary('mod', self.int_expr(c, 1), IntLit(6)), Binary('&', self.int_expr(c, 1), IntLit(7)),
                             self.int_leaf(c), self.int_expr(c, 2)])
            for _ in range(self.r.randint(1, 4)):
                items = []
                for _ in range(self.r.randint(1, 3)):
                    if self.chance(0.3):
                        lo = self.r.randint(-5, 6)
                        items.append(InItem(IntLit(lo), IntLit(lo + self.r.randint(-1, 4))))
                    elif self.chance(0.85):
                        items.append(InItem(self.small(-5, 7)))
                    else:
                        items.append(InItem(self.int_expr(c, 1)))
                whens.append((items, self.block(c, 1, 3)))
        else:
            sel = self.as_string(self.str_expr(c, 2))
            for _ in range(self.r.randint(1, 4)):
                items = []
                for _ in range(self.r.randint(1, 3)):
                    if self.chance(0.3):
                        items.append(InItem(self.strlit(0, 2, SMALL), self.strlit(0, 3, SMALL)))
                    elif self.chance(0.8):
                        items.append(InItem(self.strlit(0, 3, SMALL)))
                    else:
                        items.append(InItem(self.str_expr(c, 1)))
                whens.append((items, self.block(c, 1, 3)))
        other = self.block(c, 1, 2) if self.chance(0.5) else None
        return self.kw(Case(sel, whens, other))

    def call_stmt(self, c):
        if c.calls_left <= 0 or not c.callable:
            return None
        p = self.pick(c.callable)
        call = self.make_call(c, p, 2)
        if call is None:
            return None
        out = [self.kw(CallStmt(call))]
        for prm, a in zip(p.params, call.args):
            if prm.byref and self.chance(0.6):
                out.append(self.show(c, a.decl))
        return out

    # ------------------------------------------------------------ procs
    def make_proc(self, i, ret):
        prefix = {'none': 'Pr', 'int': 'Fn', 'str': 'Fs'}[ret]
        p = Proc(self.name(prefix), ret, [])
        p.recursive = self.chance(0.3)
        if p.recursive:
            dp = VarDecl(self.name('pd'), 'int', 'p')
            dp.counter = True
            p.params.append(dp)
        p.loopvar = None
        if ret == 'none' and self.chance(0.25):
            # a var integer parameter that the proc's for loops count with
            d = VarDecl(self.name('pc'), 'int', 'p', byref=True)
            d.counter = True
            d.loopvar = True
            p.params.append(d)
            p.loopvar = d
        for _ in range(self.r.randint(0, 4)):
            kind = self.pick(['int', 'int', 'str'])
            byref = self.chance(0.35)
            if ret != 'none' and kind == 'str':
                byref = False
            d = VarDecl(self.name('p' + ('i' if kind == 'int' else 's')), kind, 'p', byref=byref)
            if kind == 'str' and byref:
                d.cap = None
            p.params.append(d)
        p.writes_gstr = None      # not known before its body is made
        p.end_name = self.chance(0.2)
        return p

    def body(self, p, callable_procs):
        c = Ctx(self, p)
        c.self_calls = 0
        c.gcounters = {} if not p.recursive else None
        c.ints = [d for d in self.gints] + list(self.consts)
        c.wints = [d for d in self.gints if not d.counter]
        c.strs = list(self.gstrs)
        c.wstrs = [] if p.ret != 'none' else list(self.gstrs)
        c.arrs = list(self.garrs)
        c.callable = [q for q in callable_procs if p.ret == 'none' or q.writes_gstr is False]
        if p.recursive:
            c.depth_param = p.params[0]
            c.ints.append(p.params[0])
        c.loopvar = p.loopvar
        for d in p.params:
            if p.recursive and d is p.params[0]:
                continue
            if d is p.loopvar:
                c.ints.append(d)
                continue
            if d.kind == 'int':
                c.ints.append(d)
                c.wints.append(d)
            else:
                c.strs.append(d)
                if d.byref:
                    c.wstrs.append(d)
        # locals
        pre = []
        if self.chance(0.3):
            consts = []
            for _ in range(self.r.randint(1, 2)):
                cd = ConstDecl(self.name('cl'), self.const_expr(1) if self.chance(0.8) else None)
                consts.append(cd)
            p.locals.append(ConstGroup(consts))
            c.ints.extend(consts)
        ilocals = []
        for _ in range(self.r.randint(1 if p.name == 'Main' else 0, 3)):
            d = VarDecl(self.name('vi'), 'int', 'l')
            if self.chance(0.6):
                d.init = self.int_expr(c, 2)
            else:
                pre.append(self.kw(Assign(VarRef(d, d.name), self.int_expr(c, 2))))
            ilocals.append(d)
        slocals = []
        for _ in range(self.r.randint(0, 3)):
            d = VarDecl(self.name('vs'), 'str', 'l', cap=self.pick([0, 1, 2, 3, 5, 8, 12, 20, 40, 100, 255]))
            if self.chance(0.6):
                d.init = self.str_expr(c, 2)
            else:
                pre.append(self.kw(Assign(VarRef(d, d.name), self.str_expr(c, 2))))
            slocals.append(d)
        alocals = []
        if self.system and self.chance(0.3):
            d = VarDecl(self.name('va'), 'arr', 'l', size=self.pick([1, 2, 3, 4, 5, 8]))
            for i in range(d.size):
                pre.append(self.kw(Assign(ArrElem(d, IntLit(i), d.name), self.int_expr(c, 1))))
            alocals.append(d)
        groups = []
        if ilocals or alocals:
            groups.append(VarGroup('int', ilocals + alocals))
        if slocals:
            # strings first put the integers below frame offset -128 (the word forms of the loads)
            groups.insert(self.r.randint(0, len(groups)), VarGroup('str', slocals))
        p.locals.extend(groups)
        c.ints.extend(ilocals)
        c.wints.extend(ilocals)
        c.strs.extend(slocals)
        c.wstrs.extend(slocals)
        c.arrs.extend(alocals)
        body = []
        if p.recursive:
            if p.ret == 'none':
                r = self.kw(Return(None))
            elif p.ret == 'int':
                r = self.kw(Return(self.int_expr(c, 1)))
            else:
                r = self.kw(Return(self.str_expr(c, 1)))
            cmp_ = Binary('<=', VarRef(p.params[0], p.params[0].name), IntLit(0))
            body.append(self.kw(If([(cmp_, [self.message(c, 1), r] if self.chance(0.3) else [r])], None)))
            # self-calls only after the depth test (local initialisers run before it)
            c.callable.append(p)
        c.stmts_left = self.r.randint(5, 22) if p.name.lower() != 'main' else self.r.randint(12, 35)
        c.calls_left = 5 if p.name.lower() != 'main' else 12
        if p.recursive:
            c.calls_left = 2
        p.pre_len = len(pre)
        body = pre + body + self.stmts(c, 1000)
        if p.recursive and c.self_calls == 0:
            call = self.make_call(c, p, 1)
            if call is None:
                raise Retry()
            body.append(self.kw(CallStmt(call)) if p.ret == 'none' or self.chance(0.3) else
                        self.kw(Output('Message', [FmtItem(StrLit(self.name('r'))), FmtItem(call)])))
        # every variable and parameter is read somewhere
        sink = []
        used = self.used_decls(p, body)
        for d in ilocals + slocals + p.params:
            if d not in used:
                sink.append(FmtItem(self.ref(d)))
        for d in alocals:
            if d not in used:
                sink.append(FmtItem(self.arr_read_of(c, d)))
        if sink:
            body.append(self.kw(Output('Message', [FmtItem(StrLit(self.name('u')))] + sink)))
        if p.ret == 'int':
            body.append(self.kw(Return(self.int_expr(c, 2), self.return_stmts(c))))
        elif p.ret == 'str':
            e = self.str_expr(c, 2)
            more = self.return_stmts(c)
            if more is not None and self.storage_of(e):
                e = Concat([e, self.strlit(1, 3)])
            body.append(self.kw(Return(e, more)))
        p.body = body
        ks = [c.counters[k] for k in sorted(c.counters)]
        if ks:
            p.locals.append(VarGroup('int', ks))
        p.writes_gstr = c.writes_gstr
        p.ctx = c

    def const_expr(self, d):
        """A constant integer expression (folded by the compiler)."""
        if d <= 0 or self.chance(0.4):
            if self.consts and self.chance(0.3):
                return self.ref(self.pick(self.consts))
            return self.intlit()
        x = self.r.random()
        if x < 0.2:
            return Unary(self.pick(['-', '~', 'not']), self.const_expr(d - 1))
        if x < 0.8:
            op = self.pick(['+', '-', '*', '/', 'mod', '&', '|', '^', 'shl', 'shr', '<', '==', 'and', 'or'])
            r = self.const_expr(d - 1)
            if op in ('/', 'mod'):
                r = IntLit(self.pick([1, 2, 3, 7, -1, -5, 100]))
            return Binary(op, self.const_expr(d - 1), r)
        if x < 0.9:
            return Func('length', [self.strlit(0, 8)])
        return Func('abs', [self.const_expr(d - 1)])

    def program(self):
        prog = Program(self.system)
        self.consts = []
        self.gints = []
        self.gstrs = []
        self.garrs = []
        self.global_counters = []
        items = []
        # constants
        for _ in range(self.r.randint(0, 2)):
            cs = []
            for _ in range(self.r.randint(1, 3)):
                x = self.r.random()
                if x < 0.15:
                    e = None
                elif x < 0.25:
                    e = StrLit(self.pick('abcxyz#'), self.pick('"\''))
                else:
                    e = self.const_expr(2)
                cs.append(ConstDecl(self.name('cn'), e))
            items.append(ConstGroup(cs))
            self.consts.extend(cs)
        gi = []
        for _ in range(self.r.randint(1, 4)):
            d = VarDecl(self.name('gi'), 'int', 'g')
            if self.chance(0.6):
                d.init = self.const_expr(2)
            gi.append(d)
        if self.system:
            for _ in range(self.r.randint(1, 2)):
                size = self.pick([1, 2, 3, 4, 5, 8])
                d = VarDecl(self.name('ga'), 'arr', 'g', size=size)
                if self.chance(0.6):
                    n = self.r.randint(1, size)
                    d.init = [None if self.chance(0.2) else self.const_expr(1) for _ in range(n)]
                    if self.chance(0.3):
                        d.size_open = True
                        d.size = n
                gi.append(d)
        int_group = VarGroup('int', gi)
        items.append(int_group)
        self.gints = [d for d in gi if d.kind == 'int']
        self.garrs = [d for d in gi if d.kind == 'arr']
        gs = []
        for _ in range(self.r.randint(1, 4)):
            cap = self.pick([0, 1, 2, 3, 4, 6, 10, 16, 30, 80, 255])
            d = VarDecl(self.name('gs'), 'str', 'g', cap=cap)
            if self.chance(0.6):
                d.init = StrLit(self.text(0, min(cap, 8)), '"')
                if len(d.init.text) >= 2 and self.chance(0.3):
                    k = self.r.randint(1, len(d.init.text) - 1)
                    d.init = Concat([StrLit(d.init.text[:k]), StrLit(d.init.text[k:], "'")])
            gs.append(d)
        if self.chance(0.3):
            # a long string first puts the integers beyond data offset 255 (the word forms)
            gs[0].cap = 255
            items.insert(items.index(int_group), VarGroup('str', gs))
        else:
            items.append(VarGroup('str', gs))
        self.gstrs = gs
        # procs: each may call the ones made before it
        procs = []
        for i in range(self.r.randint(1, 4)):
            ret = self.pick(['none', 'none', 'int', 'str'])
            procs.append(self.make_proc(i, ret))
        for i, p in enumerate(procs):
            self.body(p, procs[:i])
        main = Proc('Main', 'none', [])
        main.recursive = False
        main.writes_gstr = None
        self.body(main, procs)
        # a call of every proc nobody calls
        called = set()
        for p in procs + [main]:
            called.update(q for q in self.proc_calls(p) if q is not p)
        c = main.ctx
        for p in procs:
            if p not in called or self.chance(0.6):
                c.calls_left = 1
                call = self.make_call(c, p, 1)
                if call is None:
                    raise Retry()
                pos = self.r.randint(main.pre_len, len(main.body))
                while pos > 0 and isinstance(main.body[pos - 1], Output) and main.body[pos - 1].kind == 'Write':
                    pos -= 1
                main.body.insert(pos, self.kw(CallStmt(call)))
        # globals nobody reads
        used = set()
        for p in procs + [main]:
            used |= self.used_decls(p, p.body)
        sink = [FmtItem(self.ref(d)) for d in self.gints + self.gstrs if d not in used]
        sink += [FmtItem(self.arr_read_of(c, d)) for d in self.garrs if d not in used]
        if sink:
            main.body.append(self.kw(Output('Message', [FmtItem(StrLit('globals'))] + sink)))
        if self.global_counters:
            items.append(VarGroup('int', self.global_counters))
        # source order: procs shuffled, forward declarations where a call comes first
        order = procs[:]
        if self.chance(0.5):
            self.r.shuffle(order)
        order.append(main)
        defined = set()
        fwd = []
        for p in order:
            for q in self.proc_calls(p):
                if q is not p and q not in defined and q not in fwd:
                    fwd.append(q)
            defined.add(p)
        items.extend(Forward(p) for p in fwd)
        items.extend(order)
        prog.items = items
        return prog

    def exprs_of(self, s):
        from quibast import sub_exprs
        for g, _ in sub_exprs(s):
            yield from walk_exprs(g())

    def proc_calls(self, p):
        """The procs that p's body and local initialisers call."""
        out = []
        for g in p.locals:
            for d in getattr(g, 'decls', []):
                if d.init is not None and not isinstance(d.init, list):
                    out.extend(e.proc for e in walk_exprs(d.init) if isinstance(e, Call))
        for lst in all_lists(p.body):
            for s in lst:
                if isinstance(s, CallStmt):
                    out.append(s.call.proc)
                out.extend(e.proc for e in self.exprs_of(s) if isinstance(e, Call))
        return out

    def used_decls(self, p, body):
        """The variables that count as used in p (read, passed, a for variable, a var parameter assigned)."""
        used = set()
        nodes = []
        for g in p.locals:
            for d in getattr(g, 'decls', []):
                if d.init is not None and not isinstance(d.init, list):
                    nodes.append(d.init)
        for lst in all_lists(body):
            for s in lst:
                if isinstance(s, For):
                    used.add(s.var.decl)
                if isinstance(s, Assign) and s.target.decl.byref:
                    used.add(s.target.decl)
                if isinstance(s, CallStmt):
                    nodes.append(s.call)
                nodes.extend(g() for g, _ in __import__('quibast').sub_exprs(s))
        for n in nodes:
            for e in walk_exprs(n):
                if isinstance(e, (VarRef, ArrElem, Substr)):
                    used.add(e.decl)
                if isinstance(e, Call):
                    used.update(a.decl for prm, a in zip(e.proc.params, e.args) if prm.byref)
        return used


class Retry(Exception):
    pass


def generate(seed, avoid=(), budget=30000):
    """The program for seed (the first attempt whose run is fit)."""
    for attempt in range(50):
        g = Gen(seed * 1000 + attempt, avoid)
        try:
            prog = g.program()
        except Retry:
            continue
        prog.header = 'seed %d attempt %d%s' % (seed, attempt, ' (system mode)' if prog.system else '')
        try:
            evaluate.expected_output(prog, budget)
        except (evaluate.Unfit, RecursionError):
            continue
        return prog
    raise RuntimeError('no fit program for seed %d' % seed)


def main(argv):
    import argparse
    ap = argparse.ArgumentParser()
    ap.add_argument('seed', type=int)
    ap.add_argument('--avoid', action='append', default=[], choices=sorted(FLAGS))
    ap.add_argument('--avoid-open', action='store_true', help='leave out the constructs of open faults')
    a = ap.parse_args(argv)
    prog = generate(a.seed, sorted(set(a.avoid) | (set(OPEN) if a.avoid_open else set())))
    sys.stdout.write(to_source(prog))


if __name__ == '__main__':
    main(sys.argv[1:])
