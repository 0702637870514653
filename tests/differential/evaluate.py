"""Runs a Quib program tree directly and returns the output it must print.

The rules applied here are the language's own: 32-bit wrapping integers, fixed string capacities,
1-based substrings, the output builtins' line handling, and the value of `and`, `or` and `<> 0`: the
operand that decided, which only an assignment and the operands of the other operators turn into 0
or 1 (see Machine.kind). Nothing here looks at source text or at code the compiler produced.

A program that would do something whose outcome the language leaves open (division by zero, an
array index out of range, reading a variable before it has a value, a string output line left
open, more work than the budget allows) raises Unfit: the generator then makes another program and
the reducer throws that candidate away.
"""

import sys

sys.dont_write_bytecode = True      # no __pycache__ in the source tree

MIN_INT = -0x80000000

# Quib calls nest a few dozen deep; each costs the evaluator a few dozen Python frames.
sys.setrecursionlimit(max(sys.getrecursionlimit(), 20000))


class Unfit(Exception):
    """The program is not a valid test (its outcome is not fixed, or it runs too long)."""


class HaltEx(Exception):
    pass


class BreakEx(Exception):
    pass


class ContinueEx(Exception):
    pass


class ReturnEx(Exception):
    def __init__(self, value):
        self.value = value


class GotoEx(Exception):
    def __init__(self, label):
        self.label = label


from quibast import (VarDecl, ConstDecl, ConstGroup, VarGroup, Proc, Program, IntLit, StrLit, VarRef,
                     ArrElem, Unary, Binary, StrCmp, Concat, In, Iif, Func, Builtin, FormatX, Substr,
                     Call, AssignX, Assign, CallStmt, IifStmt, If, While, Repeat, Loop, For, DoTimes, Case, Goto,
                     Label, Break, Continue, Return, Halt, Output)


def wrap(v):
    return ((v + 0x80000000) & 0xFFFFFFFF) - 0x80000000


def idiv(a, b):
    if b == 0:
        raise Unfit('division by zero')
    q = abs(a) // abs(b)
    if (a < 0) != (b < 0):
        q = -q
    return wrap(q)


def imod(a, b):
    if b == 0:
        raise Unfit('mod by zero')
    q = abs(a) // abs(b)
    if (a < 0) != (b < 0):
        q = -q
    return wrap(a - b * q)


def shift_count(c):
    if c > 32:
        c = 32
    return c & 31


def to_base(v, b):
    if b == 10 or b < 2 or b > 36:
        return str(v)
    u = v & 0xFFFFFFFF
    digits = '0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ'
    if u == 0:
        return '0'
    out = ''
    while u:
        out = digits[u % b] + out
        u //= b
    return out


def val(s):
    if len(s) > 32:
        raise Unfit('Val of a long string')
    i = 0
    while i < len(s) and s[i] == ' ':
        i += 1
    neg = False
    if i < len(s) and s[i] in '+-':
        neg = s[i] == '-'
        i += 1
    v = 0
    while i < len(s) and '0' <= s[i] <= '9':
        v = wrap(v * 10 + ord(s[i]) - 48)
        i += 1
    return wrap(-v) if neg else v


def upper(s):
    return ''.join(chr(ord(c) - 32) if 'a' <= c <= 'z' else c for c in s)


def lower(s):
    return ''.join(chr(ord(c) + 32) if 'A' <= c <= 'Z' else c for c in s)


def substring(s, start, length):
    """The characters at positions start .. start+length-1 (1-based) that exist."""
    lo = max(start, 1)
    hi = min(start + length - 1, len(s))
    if hi < lo:
        return ''
    return s[lo - 1:hi]


def pad(text, w):
    if w > 0:
        return text.rjust(w)
    if w < 0:
        return text.ljust(-w)
    return text


def check16(v):
    if not -32768 <= v <= 32767:
        raise Unfit('16-bit argument out of range')
    return v


class Cell:
    __slots__ = ('v', 'cap')

    def __init__(self, v, cap=None):
        self.v = v
        self.cap = cap


def is_const(e):
    """Whether the compiler folds e to a constant."""
    if isinstance(e, (IntLit, StrLit)):
        return True
    if isinstance(e, VarRef):
        return e.decl.kind == 'const'
    if isinstance(e, Unary):
        return is_const(e.e)
    if isinstance(e, Binary):
        return is_const(e.l) and is_const(e.r)
    if isinstance(e, Concat):
        return all(is_const(p) for p in e.parts)
    if isinstance(e, Func) and e.name in ('abs', 'length', 'asc', 'chr'):
        return is_const(e.args[0])
    return False


BOOLEAN_RESULT = ('<', '<=', '>', '>=', '==', '<>', 'and', 'or')


class Machine:
    def __init__(self, prog, budget=200000, max_lines=3000, max_depth=40):
        self.prog = prog
        self.budget = budget
        self.max_lines = max_lines
        self.max_depth = max_depth
        self.steps = 0
        self.depth = 0
        self.lines = []
        self.cur = None
        self.globals = {}
        self.consts = {}
        self.halted = False
        self.kinds = {}

    # ------------------------------------------------------------ types and the boolean mark
    def is_zero_constant(self, e):
        return is_const(e) and self.ev(e, {}) == 0

    def kind(self, e):
        """(type, marked): the type the language gives e ('bool', 'int', 'chr' or 'str') and whether
        its value carries the boolean mark. A marked value typed 'int' (from `and`, `or`, `== 0`,
        `<> 0`) may be any number; the operands of the other operators, of the unary operators and
        an assigned value are made 0 or 1 (norm), every other use takes the value as it is."""
        key = id(e)
        k = self.kinds.get(key)
        if k is None:
            k = self._kind(e)
            self.kinds[key] = k
        return k

    def _kind(self, e):
        if isinstance(e, IntLit):
            return ('bool' if e.value in (0, 1) else 'int'), False
        if isinstance(e, Unary):
            if is_const(e.e):
                return ('bool' if e.op == 'not' else 'int'), False
            t, m = self.kind(e.e)
            if m and t == 'int':
                t = 'bool'
            return (t if e.op in ('+', 'not') else 'int'), False
        if isinstance(e, Binary):
            boolean = e.op in BOOLEAN_RESULT
            if is_const(e.l) and is_const(e.r):
                return ('bool' if boolean else 'int'), False
            lt = self.kind(e.l)[0]
            if e.op in ('and', 'or'):
                return ('int' if 'int' in (lt, self.kind(e.r)[0]) else 'bool'), True
            if e.op in ('==', '<>') and self.is_zero_constant(e.r):
                return lt, True
            return ('bool' if boolean else 'int'), boolean
        if isinstance(e, (StrCmp, In)):
            return 'bool', False
        if isinstance(e, Iif):
            t = self.kind(e.a)[0]
            return ('str' if t == 'chr' else t), False
        return e.t, False

    def norm(self, e, frame):
        """The value of e made 0 or 1 when it is marked and typed integer."""
        v = self.ev(e, frame)
        t, m = self.kind(e)
        if m and t == 'int':
            return 1 if v != 0 else 0
        return v

    # ------------------------------------------------------------ output
    def out_message(self, text):
        if self.cur is not None:
            raise Unfit('Message while a Write line is open')
        self.emit_line(text)

    def emit_line(self, text):
        self.lines.append(text)
        if len(self.lines) > self.max_lines:
            raise Unfit('too much output')

    def items_text(self, items, frame):
        parts = []
        for it in items:
            if it.e is None:
                parts.append(' ')
                continue
            v = self.ev(it.e, frame)
            t = str(v) if isinstance(v, int) else v
            if it.width is not None:
                w = self.ev(it.width, frame)
                if abs(w) > 255:
                    raise Unfit('wide item')
                t = pad(t, w)
            parts.append(t)
        if len(parts) == 1:
            return parts[0]
        return ''.join(parts)[:255]

    # ------------------------------------------------------------ variables
    def cell(self, decl, frame):
        if decl.scope == 'g':
            return self.globals[decl]
        return frame[decl]

    def read_int(self, decl, frame):
        if decl.kind == 'const':
            return self.consts[decl]
        v = self.cell(decl, frame).v
        if v is None:
            raise Unfit('read before assignment: %s' % decl.name)
        return v

    def store_str(self, c, value):
        c.v = value[:c.cap]

    # ------------------------------------------------------------ expressions
    def ev(self, e, frame):
        m = getattr(self, 'ev_' + type(e).__name__)
        return m(e, frame)

    def ev_IntLit(self, e, frame):
        return wrap(e.value)

    def ev_StrLit(self, e, frame):
        return e.text

    def ev_VarRef(self, e, frame):
        d = e.decl
        if d.kind in ('int', 'const'):
            return self.read_int(d, frame)
        return self.cell(d, frame).v

    def index_of(self, decl, index_expr, frame):
        i = self.ev(index_expr, frame)
        arr = self.cell(decl, frame).v
        if not 0 <= i < len(arr):
            raise Unfit('array index out of range')
        return arr, i

    def ev_ArrElem(self, e, frame):
        arr, i = self.index_of(e.decl, e.index, frame)
        if arr[i] is None:
            raise Unfit('array element read before assignment')
        return arr[i]

    def ev_Unary(self, e, frame):
        v = self.norm(e.e, frame)
        if e.op == '-':
            return wrap(-v)
        if e.op == '+':
            return v
        if e.op == '~':
            return wrap(~v)
        return 1 if v == 0 else 0

    def ev_Binary(self, e, frame):
        op = e.op
        if op in ('and', 'or'):
            # The left value is tested as it is and stays when it decides; else the right value.
            a = self.ev(e.l, frame)
            if (a == 0) == (op == 'and'):
                if is_const(e.l) and is_const(e.r):
                    return 0 if op == 'and' else 1
                return a
            b = self.ev(e.r, frame)
            if is_const(e.l) and is_const(e.r):
                return 1 if b != 0 else 0
            return b
        if op == '<>' and self.is_zero_constant(e.r) and not is_const(e.l):
            return self.ev(e.l, frame)      # nothing is emitted: the left value as it is
        a = self.norm(e.l, frame)
        b = self.norm(e.r, frame)
        if op == '+':
            return wrap(a + b)
        if op == '-':
            return wrap(a - b)
        if op == '*':
            return wrap(a * b)
        if op == '/':
            return idiv(a, b)
        if op == 'mod':
            return imod(a, b)
        if op == 'shl':
            return wrap(a << shift_count(b))
        if op == 'shr':
            return a >> shift_count(b)
        if op == '&':
            return wrap(a & b)
        if op == '|':
            return wrap(a | b)
        if op == '^':
            return wrap(a ^ b)
        return 1 if {'<': a < b, '<=': a <= b, '>': a > b, '>=': a >= b,
                     '==': a == b, '<>': a != b}[op] else 0

    def ev_StrCmp(self, e, frame):
        a = self.ev(e.l, frame)
        b = self.ev(e.r, frame)
        return 1 if {'<': a < b, '<=': a <= b, '>': a > b, '>=': a >= b,
                     '==': a == b, '<>': a != b}[e.op] else 0

    def ev_Concat(self, e, frame):
        # Constants joined to constants are one literal of any length; from the first other part on,
        # the value is built in a 255-character temporary.
        v = self.ev(e.parts[0], frame)
        constant = is_const(e.parts[0])
        for p in e.parts[1:]:
            constant = constant and is_const(p)
            v = v + self.ev(p, frame)
            if not constant:
                v = v[:255]
        return v

    def ev_In(self, e, frame):
        x = self.ev(e.x, frame)
        for it in e.items:
            lo = self.ev(it.lo, frame)
            if it.hi is None:
                if x == lo:
                    return 1
            else:
                if x < lo:
                    continue
                hi = self.ev(it.hi, frame)
                if x <= hi:
                    return 1
        return 0

    def ev_Iif(self, e, frame):
        if self.ev(e.c, frame) != 0:
            return self.ev(e.a, frame)
        return self.ev(e.b, frame)

    def ev_Func(self, e, frame):
        n = e.name
        if n == 'str':
            v = self.ev(e.args[0], frame)
            b = self.ev(e.args[1], frame) if len(e.args) > 1 else 10
            return to_base(v, b)
        if n == 'min':
            return min(self.ev(e.args[0], frame), self.ev(e.args[1], frame))
        if n == 'max':
            return max(self.ev(e.args[0], frame), self.ev(e.args[1], frame))
        v = self.ev(e.args[0], frame)
        if n == 'abs':
            return wrap(abs(v))
        if n == 'length':
            return len(v)
        if n == 'asc':
            if v == '':
                raise Unfit('asc of an empty string')
            return ord(v[0])
        if n == 'chr':
            if not 0 <= v <= 255:
                raise Unfit('chr out of range')
            return chr(v)
        raise ValueError(n)

    def ev_Builtin(self, e, frame):
        n = e.name
        args = [self.ev(a, frame) for a in e.args]
        if n == 'SubStr':
            length = check16(args[2]) if len(args) > 2 else 255
            return substring(args[0], check16(args[1]), length)
        if n == 'LeftStr':
            k = check16(args[1])
            return args[0][:k] if k > 0 else ''
        if n == 'RightStr':
            k = check16(args[1])
            if k <= 0:
                return ''
            return args[0][-k:] if k < len(args[0]) else args[0]
        if n == 'Pos':
            if args[0] == '':
                return 0
            return args[1].find(args[0]) + 1
        if n == 'Upper':
            return upper(args[0])
        if n == 'Lower':
            return lower(args[0])
        if n == 'Trim':
            return args[0].strip(' ')
        if n == 'Val':
            return val(args[0])
        raise ValueError(n)

    def ev_FormatX(self, e, frame):
        return self.items_text(e.items, frame)

    def substr_capacity(self, e):
        """Capacity of the temporary that receives a substring read."""
        if e.form in ('idx', 'len'):
            if e.form == 'idx':
                a_const, b_const, bval = is_const(e.a), True, 1
            else:
                a_const, b_const = is_const(e.a), is_const(e.b)
                bval = self.ev(e.b, {}) if b_const else None
            if a_const and b_const:
                a = self.ev(e.a, {})
                if a <= 0 or bval <= 0:
                    return 0
                return min(bval, 255)
        else:
            if is_const(e.a) and is_const(e.b):
                a = self.ev(e.a, {})
                b = self.ev(e.b, {})
                if a <= 0 or b <= 0:
                    return 0
                return min(b - a + 1, 255)
        d = e.decl
        if d.scope == 'p':
            return 255
        return d.cap

    def ev_Substr(self, e, frame):
        s = self.cell(e.decl, frame).v
        a = self.ev(e.a, frame)
        if e.form == 'idx':
            n = 1
        elif e.form == 'len':
            n = self.ev(e.b, frame)
        else:
            n = wrap(self.ev(e.b, frame) - a + 1)
        cap = self.substr_capacity(e)
        if cap < 0:
            raise Unfit('negative substring capacity')
        return substring(s, a, n)[:cap]

    def ev_AssignX(self, e, frame):
        c = self.cell(e.decl, frame)
        c.v = self.norm(e.e, frame)
        return c.v

    def ev_Call(self, e, frame):
        p = e.proc
        new = {}
        for d, a in zip(p.params, e.args):
            if d.byref:
                if isinstance(a, VarRef):
                    new[d] = self.cell(a.decl, frame)
                else:
                    raise Unfit('var argument that is not a variable')
            elif d.kind == 'int':
                new[d] = Cell(self.ev(a, frame))
            else:
                new[d] = Cell(self.ev(a, frame), 255)
        return self.run_proc(p, new)

    # ------------------------------------------------------------ procs
    def run_proc(self, p, frame):
        self.depth += 1
        if self.depth > self.max_depth:
            raise Unfit('recursion too deep')
        try:
            for g in p.locals:
                if isinstance(g, ConstGroup):
                    self.declare_consts(g, frame)
                    continue
                for d in g.decls:
                    if d.kind == 'int':
                        frame[d] = Cell(None)
                        if d.init is not None:
                            frame[d].v = self.norm(d.init, frame)
                    elif d.kind == 'arr':
                        frame[d] = Cell([None] * d.size)
                    else:
                        frame[d] = Cell('', d.cap)
                        if d.init is not None:
                            self.store_str(frame[d], self.ev(d.init, frame))
            try:
                self.exec_list(p.body, frame)
            except ReturnEx as r:
                return r.value
            if p.ret != 'none':
                raise Unfit('function without return')
            return None
        finally:
            self.depth -= 1

    def declare_consts(self, g, frame):
        prev = 0
        for c in g.consts:
            if c.expr is None:
                v = wrap(prev + 1)
            elif isinstance(c.expr, StrLit) and len(c.expr.text) == 1:
                v = ord(c.expr.text)
            else:
                v = self.ev(c.expr, frame)
            self.consts[c] = v
            prev = v

    # ------------------------------------------------------------ statements
    def exec_list(self, lst, frame):
        labels = None
        i = 0
        n = len(lst)
        while i < n:
            try:
                while i < n:
                    self.exec(lst[i], frame)
                    i += 1
            except GotoEx as g:
                if labels is None:
                    labels = {s.label.lower(): k for k, s in enumerate(lst) if isinstance(s, Label)}
                k = labels.get(g.label.lower())
                if k is None:
                    raise
                i = k

    def tick(self):
        self.steps += 1
        if self.steps > self.budget:
            raise Unfit('step budget exceeded')

    def exec(self, s, frame):
        self.tick()
        getattr(self, 'ex_' + type(s).__name__)(s, frame)

    def assign(self, target, e, frame):
        if isinstance(target, VarRef):
            d = target.decl
            c = self.cell(d, frame)
            v = self.norm(e, frame)
            if d.kind == 'int':
                c.v = v
            else:
                self.store_str(c, v)
        elif isinstance(target, ArrElem):
            arr, i = self.index_of(target.decl, target.index, frame)
            arr[i] = self.norm(e, frame)
        else:
            c = self.cell(target.decl, frame)
            start = self.ev(target.a, frame)
            if target.form == 'idx':
                n = 1
            elif target.form == 'len':
                n = self.ev(target.b, frame)
            else:
                n = wrap(self.ev(target.b, frame) - start + 1)
            v = self.ev(e, frame)
            if start < 1 or n < 0:
                raise Unfit('substring target before the string or with negative length')
            dest = c.v
            st = min(start, len(dest) + 1)
            rem = max(0, min(n, len(dest) - st + 1))
            self.store_str(c, dest[:st - 1] + v + dest[st - 1 + rem:])

    def ex_Assign(self, s, frame):
        self.assign(s.target, s.e, frame)

    def ex_CallStmt(self, s, frame):
        self.ev(s.call, frame)

    def ex_IifStmt(self, s, frame):
        self.ev(s.iif, frame)

    def ex_If(self, s, frame):
        for c, body in s.branches:
            if self.ev(c, frame) != 0:
                self.exec_list(body, frame)
                return
        if s.els is not None:
            self.exec_list(s.els, frame)

    def run_round(self, body, frame):
        """One round of a loop body; False when a break ended it. A continue ends only the round."""
        try:
            self.exec_list(body, frame)
        except BreakEx:
            return False
        except ContinueEx:
            pass
        return True

    def ex_While(self, s, frame):
        while self.ev(s.c, frame) != 0:
            self.tick()
            if not self.run_round(s.body, frame):
                break

    def ex_Repeat(self, s, frame):
        while True:
            self.tick()
            try:
                self.exec_list(s.body, frame)
            except BreakEx:
                break
            if self.ev(s.c, frame) != 0:
                break

    def ex_Loop(self, s, frame):
        while True:
            self.tick()
            if not self.run_round(s.body, frame):
                break

    def ex_For(self, s, frame):
        c = self.cell(s.var.decl, frame)
        c.v = self.norm(s.start, frame)
        limit = self.ev(s.limit, frame)
        step = self.ev(s.step, frame) if s.step is not None else 1
        while True:
            self.tick()
            v = c.v
            if (v < limit) if s.down else (limit < v):
                break
            if not self.run_round(s.body, frame):
                break
            c.v = wrap(c.v - step) if s.down else wrap(c.v + step)

    def ex_DoTimes(self, s, frame):
        n = self.ev(s.count, frame)
        if n <= 0:
            return
        while True:
            self.tick()
            if not self.run_round(s.body, frame):
                break
            n = wrap(n - 1)
            if n == 0:
                break

    def ex_Case(self, s, frame):
        x = self.ev(s.sel, frame)
        for items, body in s.whens:
            hit = False
            for it in items:
                lo = self.ev(it.lo, frame)
                if it.hi is None:
                    if x == lo:
                        hit = True
                        break
                else:
                    if x < lo:
                        continue
                    hi = self.ev(it.hi, frame)
                    if x <= hi:
                        hit = True
                        break
            if hit:
                self.exec_list(body, frame)
                return
        if s.other is not None:
            self.exec_list(s.other, frame)

    def ex_Goto(self, s, frame):
        raise GotoEx(s.label)

    def ex_Label(self, s, frame):
        pass

    def ex_Break(self, s, frame):
        raise BreakEx()

    def ex_Continue(self, s, frame):
        raise ContinueEx()

    def ex_Return(self, s, frame):
        v = None if s.e is None else self.ev(s.e, frame)
        if s.stmts is not None:
            self.exec_list(s.stmts, frame)
        raise ReturnEx(v)

    def ex_Halt(self, s, frame):
        raise HaltEx()

    def ex_Output(self, s, frame):
        text = self.items_text(s.items, frame)
        if s.kind == 'Message':
            self.out_message(text)
        elif s.kind == 'Write':
            self.cur = (self.cur or '') + text
        else:
            self.emit_line((self.cur or '') + text)
            self.cur = None

    # ------------------------------------------------------------ program
    def run(self):
        for it in self.prog.items:
            if isinstance(it, ConstGroup):
                self.declare_consts(it, {})
            elif isinstance(it, VarGroup):
                for d in it.decls:
                    if d.kind == 'int':
                        self.globals[d] = Cell(0 if d.init is None else self.norm(d.init, {}))
                    elif d.kind == 'str':
                        c = Cell('', d.cap)
                        if d.init is not None:
                            v = self.ev(d.init, {})
                            if len(v) > d.cap:
                                raise Unfit('global string initialiser longer than its capacity')
                            c.v = v
                        self.globals[d] = c
                    else:
                        vals = [0 if x is None else self.ev(x, {}) for x in (d.init or [])]
                        n = len(vals) if d.size_open else d.size
                        if len(vals) > n:
                            raise Unfit('too many array elements')
                        self.globals[d] = Cell(vals + [0] * (n - len(vals)))
        main = self.prog.main()
        if main is None:
            raise Unfit('no Main')
        try:
            self.run_proc(main, {})
        except HaltEx:
            self.halted = True
        except (BreakEx, ContinueEx, GotoEx):
            raise Unfit('jump out of a body')
        if self.cur is not None:
            raise Unfit('Write line left open')
        return self.lines


def expected_output(prog, budget=200000):
    """The text the program prints (one line per output line), and whether it halted."""
    m = Machine(prog, budget=budget)
    lines = m.run()
    return ''.join(l + '\n' for l in lines), m.halted


if __name__ == '__main__':
    # evaluate.py SEED: the expected output of generate.py's program for SEED (open faults left out)
    import generate
    seed = int(sys.argv[1])
    prog = generate.generate(seed, generate.OPEN)
    out, halted = expected_output(prog)
    sys.stdout.write(out)
