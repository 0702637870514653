"""Syntax tree of the random Quib programs and its printer.

The generator builds these nodes, the evaluator walks them and the printer turns them into source
text. Cosmetic choices (letter case of keywords and names, number forms, extra parentheses,
comments) are stored in the nodes when they are made, so that printing a tree twice gives the same
text, also after the reducer has cut it down.
"""

# ---------------------------------------------------------------- declarations


class VarDecl:
    """An integer, string or integer-array variable, or a parameter.

    kind: 'int', 'str' or 'arr'; scope: 'g' (global), 'l' (local), 'p' (parameter);
    byref: var parameter; cap: string capacity; size: array element count;
    init: initialiser (an expression, or for a global array a list of expressions / None).
    """

    def __init__(self, name, kind, scope, byref=False, cap=None, size=None, init=None):
        self.name = name
        self.kind = kind
        self.scope = scope
        self.byref = byref
        self.cap = cap
        self.size = size
        self.init = init
        self.counter = False     # a loop counter: only its own loop statement assigns it
        self.size_open = False   # global array declared with [] and sized by its initialiser

    def __repr__(self):
        return 'VarDecl(%s)' % self.name


class ConstDecl:
    def __init__(self, name, expr):
        self.name = name
        self.expr = expr          # None: previous value in the statement plus 1
        self.kind = 'const'


class ConstGroup:
    """constant a = 1, b, c = 'x'"""

    def __init__(self, consts):
        self.consts = consts


class VarGroup:
    """integer a, b = 3 / string s[10] = "x" (global or local)"""

    def __init__(self, kind, decls):
        self.kind = kind          # 'int' (ints and arrays) or 'str'
        self.decls = decls


class Proc:
    def __init__(self, name, ret, params):
        self.name = name
        self.ret = ret            # 'none', 'int', 'str'
        self.params = params      # VarDecl list
        self.locals = []          # ConstGroup / VarGroup
        self.body = []
        self.forward = False      # a forward declaration is printed before the first use
        self.end_name = False     # 'end Name'
        self.recursive = False    # the first parameter is a depth that every self-call lowers
        self.loopvar = None       # a var integer parameter that counts the proc's for loops
        self.writes_gstr = None   # whether a call may change a global string (None: not known yet)


class Forward:
    def __init__(self, proc):
        self.proc = proc


class Program:
    def __init__(self, system):
        self.system = system
        self.items = []           # ConstGroup, VarGroup, Forward, Proc in source order
        self.header = ''

    def procs(self):
        return [i for i in self.items if isinstance(i, Proc)]

    def main(self):
        for p in self.procs():
            if p.name.lower() == 'main':
                return p
        return None


# ---------------------------------------------------------------- expressions
# Every expression has .t: 'int' or 'str' ('chr' for a one-character literal in a body, chr()).


class Expr:
    paren = False             # extra parentheses around it when printed


class IntLit(Expr):
    def __init__(self, value, form='dec'):
        self.value = value       # the value the literal text denotes (may be negative: printed with -)
        self.form = form         # 'dec', 'hex', 'h', 'bin'
        self.t = 'int'


class StrLit(Expr):
    def __init__(self, text, quote='"'):
        self.text = text
        self.quote = quote
        self.t = 'chr' if len(text) == 1 else 'str'


class VarRef(Expr):
    def __init__(self, decl, spelling=None):
        self.decl = decl
        self.spelling = spelling or decl.name
        self.t = 'int' if decl.kind in ('int', 'const') else 'str'


class ArrElem(Expr):
    def __init__(self, decl, index, spelling=None):
        self.decl = decl
        self.index = index
        self.spelling = spelling or decl.name
        self.t = 'int'


class Unary(Expr):
    def __init__(self, op, e):
        self.op = op             # '-', '+', '~', 'not'
        self.e = e
        self.t = 'int'


class Binary(Expr):
    def __init__(self, op, l, r):
        self.op = op
        self.l = l
        self.r = r
        self.t = 'int'


class StrCmp(Expr):
    def __init__(self, op, l, r):
        self.op = op
        self.l = l
        self.r = r
        self.t = 'int'


class Concat(Expr):
    def __init__(self, parts):
        self.parts = parts
        self.t = 'str'


class InItem:
    def __init__(self, lo, hi=None):
        self.lo = lo
        self.hi = hi


class In(Expr):
    def __init__(self, x, items):
        self.x = x
        self.items = items
        self.t = 'int'


class Iif(Expr):
    def __init__(self, c, a, b):
        self.c = c
        self.a = a
        self.b = b
        self.t = 'int' if a.t == 'int' else 'str'


class Func(Expr):
    """abs, min, max, length, asc, chr, str (keyword operators)."""

    def __init__(self, name, args):
        self.name = name
        self.args = args
        self.t = {'abs': 'int', 'min': 'int', 'max': 'int', 'length': 'int', 'asc': 'int',
                  'chr': 'chr', 'str': 'str'}[name]


class Builtin(Expr):
    """SubStr, LeftStr, RightStr, Pos, Upper, Lower, Trim, Val."""

    def __init__(self, name, args):
        self.name = name
        self.args = args
        self.t = 'int' if name in ('Pos', 'Val') else 'str'


class FmtItem:
    def __init__(self, e, width=None):
        self.e = e               # None: the ';' blank
        self.width = width


class FormatX(Expr):
    def __init__(self, items):
        self.items = items
        self.t = 'str'


class Substr(Expr):
    """s[i], s[i:n], s[i..j]"""

    def __init__(self, decl, form, a, b=None, spelling=None):
        self.decl = decl
        self.form = form         # 'idx', 'len', 'rng'
        self.a = a
        self.b = b
        self.spelling = spelling or decl.name
        self.t = 'str'


class AssignX(Expr):
    """(x = e): an assignment used as an operand (system mode), its value the value stored."""

    def __init__(self, decl, e, spelling=None):
        self.decl = decl
        self.e = e
        self.spelling = spelling or decl.name
        self.t = 'int'


class Call(Expr):
    def __init__(self, proc, args, spelling=None):
        self.proc = proc
        self.args = args
        self.spelling = spelling or proc.name
        self.t = {'int': 'int', 'str': 'str', 'none': 'none'}[proc.ret]


# ---------------------------------------------------------------- statements


class Stmt:
    kw = 0                     # letter case style of the statement's keywords
    comment = None             # a comment printed on the line before


class Assign(Stmt):
    def __init__(self, target, e):
        self.target = target     # VarRef, ArrElem or Substr
        self.e = e


class CallStmt(Stmt):
    def __init__(self, call):
        self.call = call


class IifStmt(Stmt):
    def __init__(self, iif):
        self.iif = iif


class If(Stmt):
    def __init__(self, branches, els):
        self.branches = branches  # [(cond, stmts)]
        self.els = els            # stmts or None


class While(Stmt):
    def __init__(self, c, body):
        self.c = c
        self.body = body


class Repeat(Stmt):
    def __init__(self, body, c):
        self.body = body
        self.c = c


class Loop(Stmt):
    def __init__(self, body):
        self.body = body


class For(Stmt):
    def __init__(self, var, start, limit, down, step, body):
        self.var = var           # VarRef
        self.start = start
        self.limit = limit
        self.down = down
        self.step = step
        self.body = body


class DoTimes(Stmt):
    def __init__(self, count, body):
        self.count = count
        self.body = body


class Case(Stmt):
    def __init__(self, sel, whens, other):
        self.sel = sel
        self.whens = whens        # [( [InItem], stmts )]
        self.other = other        # stmts or None


class Goto(Stmt):
    def __init__(self, label):
        self.label = label


class Label(Stmt):
    def __init__(self, label):
        self.label = label


class Break(Stmt):
    pass


class Continue(Stmt):
    pass


class Return(Stmt):
    def __init__(self, e, stmts=None):
        self.e = e
        self.stmts = stmts        # system mode: statements run after the value, before the return


class Halt(Stmt):
    pass


class Output(Stmt):
    def __init__(self, kind, items):
        self.kind = kind          # 'Message', 'Write', 'WriteLine'
        self.items = items


# ---------------------------------------------------------------- walking


def child_lists(s):
    """The statement lists directly inside a statement."""
    if isinstance(s, If):
        out = [b for _, b in s.branches]
        if s.els is not None:
            out.append(s.els)
        return out
    if isinstance(s, (While, Repeat, Loop, For, DoTimes)):
        return [s.body]
    if isinstance(s, Case):
        out = [b for _, b in s.whens]
        if s.other is not None:
            out.append(s.other)
        return out
    if isinstance(s, Return) and s.stmts is not None:
        return [s.stmts]
    return []


def all_lists(stmts):
    yield stmts
    for s in stmts:
        for l in child_lists(s):
            yield from all_lists(l)


def sub_exprs(node):
    """Direct subexpressions of an expression or statement, as (getter, setter) pairs."""
    out = []

    def attr(obj, name):
        out.append((lambda: getattr(obj, name), lambda v: setattr(obj, name, v)))

    def item(lst, i):
        out.append((lambda: lst[i], lambda v: lst.__setitem__(i, v)))

    n = node
    if isinstance(n, (Unary,)):
        attr(n, 'e')
    elif isinstance(n, (Binary, StrCmp)):
        attr(n, 'l')
        attr(n, 'r')
    elif isinstance(n, Concat):
        for i in range(len(n.parts)):
            item(n.parts, i)
    elif isinstance(n, In):
        attr(n, 'x')
        for it in n.items:
            attr(it, 'lo')
            if it.hi is not None:
                attr(it, 'hi')
    elif isinstance(n, Iif):
        attr(n, 'c')
        attr(n, 'a')
        attr(n, 'b')
    elif isinstance(n, (Func, Builtin, Call)):
        for i in range(len(n.args)):
            if isinstance(n, Call) and n.proc.params[i].byref:
                continue
            item(n.args, i)
    elif isinstance(n, FormatX):
        for it in n.items:
            if it.e is not None:
                attr(it, 'e')
            if it.width is not None:
                attr(it, 'width')
    elif isinstance(n, ArrElem):
        attr(n, 'index')
    elif isinstance(n, AssignX):
        attr(n, 'e')
    elif isinstance(n, Substr):
        attr(n, 'a')
        if n.b is not None:
            attr(n, 'b')
    elif isinstance(n, Assign):
        if isinstance(n.target, (ArrElem, Substr)):
            out.extend(sub_exprs(n.target))
        attr(n, 'e')
    elif isinstance(n, CallStmt):
        out.extend(sub_exprs(n.call))
    elif isinstance(n, IifStmt):
        out.extend(sub_exprs(n.iif))
    elif isinstance(n, If):
        for i in range(len(n.branches)):
            br = n.branches

            def g(i=i):
                return br[i][0]

            def s(v, i=i):
                br[i] = (v, br[i][1])
            out.append((g, s))
    elif isinstance(n, (While, Repeat)):
        attr(n, 'c')
    elif isinstance(n, For):
        attr(n, 'start')
        attr(n, 'limit')
        if n.step is not None:
            attr(n, 'step')
    elif isinstance(n, DoTimes):
        attr(n, 'count')
    elif isinstance(n, Case):
        attr(n, 'sel')
        for items, _ in n.whens:
            for it in items:
                attr(it, 'lo')
                if it.hi is not None:
                    attr(it, 'hi')
    elif isinstance(n, Return):
        if n.e is not None:
            attr(n, 'e')
    elif isinstance(n, Output):
        for it in n.items:
            if it.e is not None:
                attr(it, 'e')
            if it.width is not None:
                attr(it, 'width')
    return out


def walk_exprs(e):
    yield e
    for g, _ in sub_exprs(e):
        yield from walk_exprs(g())


# ---------------------------------------------------------------- printing

PREC = {'mod': 3, '/': 3, '*': 3, '-': 5, '+': 5, 'shr': 6, 'shl': 6,
        '>': 7, '>=': 7, '<=': 7, '<': 7, '<>': 8, '==': 8,
        '&': 9, '^': 10, '|': 11, 'in': 12, 'and': 13, 'or': 14}


def kwcase(word, style):
    if style == 1:
        return word.upper()
    if style == 2:
        return word[:1].upper() + word[1:]
    return word


def int_text(v, form):
    neg = v < 0
    a = -v if neg else v
    if form == 'hex':
        t = '0x%X' % a
    elif form == 'h':
        t = '0%Xh' % a
    elif form == 'bin':
        t = '{:b}b'.format(a)
    else:
        t = str(a)
    return '-' + t if neg else t


def prec_of(e):
    if e.paren:
        return 0
    if isinstance(e, Binary):
        return PREC[e.op]
    if isinstance(e, IntLit) and e.value < 0:
        return 2
    if isinstance(e, Unary):
        return 2
    if isinstance(e, (StrCmp, Concat)):
        return 20              # these print their own parentheses where needed
    return 0


class Printer:
    def __init__(self):
        self.lines = []
        self.ind = 0

    def line(self, text):
        self.lines.append('    ' * self.ind + text)

    # expressions -------------------------------------------------------
    def expr(self, e, root=False):
        """Text of e. root: e stands alone as a full expression (argument, condition, right side)."""
        t = self._expr(e, root)
        if e.paren:
            return '(' + t + ')'
        return t

    def operand(self, e):
        """Text of e where a single operand is required."""
        p = prec_of(e)
        if p > 2 or isinstance(e, (StrCmp, Concat)) and not e.paren:
            return '(' + self.expr(e) + ')'
        return self.expr(e)

    def _expr(self, e, root):
        if isinstance(e, IntLit):
            return int_text(e.value, e.form)
        if isinstance(e, StrLit):
            return e.quote + e.text + e.quote
        if isinstance(e, VarRef):
            return e.spelling
        if isinstance(e, ArrElem):
            return '%s[%s]' % (e.spelling, self.expr(e.index, True))
        if isinstance(e, Unary):
            op = e.op
            inner = self.operand(e.e)
            if op == 'not':
                return 'not ' + inner
            if inner.startswith(op):
                return op + ' ' + inner
            return op + inner
        if isinstance(e, Binary):
            p = PREC[e.op]
            ls = self.expr(e.l)
            if prec_of(e.l) > p or isinstance(e.l, (StrCmp, Concat)) and not e.l.paren:
                ls = '(' + ls + ')'
            rs = self.expr(e.r)
            if prec_of(e.r) >= p or isinstance(e.r, (StrCmp, Concat)) and not e.r.paren:
                rs = '(' + rs + ')'
            return '%s %s %s' % (ls, e.op, rs)
        if isinstance(e, StrCmp):
            ls = self.strchain(e.l)
            rs = self.operand(e.r)
            t = '%s %s %s' % (ls, e.op, rs)
            return t if root or e.paren else '(' + t + ')'
        if isinstance(e, Concat):
            return self.strchain(e)
        if isinstance(e, In):
            if e.x.t == 'int':
                xs = self.expr(e.x)
                if prec_of(e.x) >= 12 or isinstance(e.x, StrCmp) and not e.x.paren:
                    xs = '(' + xs + ')'
            else:
                xs = self.strchain(e.x)
            its = []
            for it in e.items:
                if it.hi is None:
                    its.append(self.expr(it.lo, True))
                else:
                    its.append('%s .. %s' % (self.expr(it.lo, True), self.expr(it.hi, True)))
            t = '%s in %s' % (xs, ', '.join(its))
            return t if e.paren else '(' + t + ')'
        if isinstance(e, Iif):
            return 'iif(%s, %s, %s)' % (self.expr(e.c, True), self.expr(e.a, True), self.expr(e.b, True))
        if isinstance(e, Func):
            return '%s(%s)' % (e.name, ', '.join(self.expr(a, True) for a in e.args))
        if isinstance(e, Builtin):
            return '%s(%s)' % (e.name, ', '.join(self.expr(a, True) for a in e.args))
        if isinstance(e, FormatX):
            return 'Format(%s)' % self.items(e.items)
        if isinstance(e, Substr):
            if e.form == 'idx':
                return '%s[%s]' % (e.spelling, self.expr(e.a, True))
            if e.form == 'len':
                return '%s[%s:%s]' % (e.spelling, self.expr(e.a, True), self.expr(e.b, True))
            return '%s[%s..%s]' % (e.spelling, self.expr(e.a, True), self.expr(e.b, True))
        if isinstance(e, Call):
            return '%s(%s)' % (e.spelling, ', '.join(self.expr(a, True) for a in e.args))
        if isinstance(e, AssignX):
            return '(%s = %s)' % (e.spelling, self.expr(e.e, True))
        raise ValueError('cannot print %r' % e)

    def strchain(self, e):
        """A string expression where a concatenation may stand without parentheses."""
        if isinstance(e, Concat) and not e.paren:
            return ' + '.join(self.operand(p) for p in e.parts)
        return self.operand(e)

    def items(self, items):
        out = []
        for it in items:
            if it.e is None:
                out.append(';')
                continue
            t = self.expr(it.e, True)
            if it.width is not None:
                t += ':' + self.operand(it.width)
            out.append(t)
        return ', '.join(out)

    # statements ----------------------------------------------------------
    def stmts(self, lst):
        self.ind += 1
        for s in lst:
            self.stmt(s)
        self.ind -= 1

    def stmt(self, s):
        k = lambda w: kwcase(w, s.kw)
        if s.comment:
            self.line(s.comment)
        if isinstance(s, Assign):
            self.line('%s = %s' % (self.expr(s.target), self.expr(s.e, True)))
        elif isinstance(s, CallStmt):
            self.line(self.expr(s.call, True))
        elif isinstance(s, IifStmt):
            self.line(self.expr(s.iif, True))
        elif isinstance(s, If):
            for i, (c, body) in enumerate(s.branches):
                self.line('%s %s' % (k('if') if i == 0 else k('elseif'), self.expr(c, True)))
                self.stmts(body)
            if s.els is not None:
                self.line(k('else'))
                self.stmts(s.els)
            self.line(k('endif'))
        elif isinstance(s, While):
            self.line('%s %s' % (k('while'), self.expr(s.c, True)))
            self.stmts(s.body)
            self.line(k('endwhile'))
        elif isinstance(s, Repeat):
            self.line(k('repeat'))
            self.stmts(s.body)
            self.line('%s %s' % (k('until'), self.expr(s.c, True)))
        elif isinstance(s, Loop):
            self.line(k('loop'))
            self.stmts(s.body)
            self.line(k('endloop'))
        elif isinstance(s, For):
            t = '%s %s = %s %s %s' % (k('for'), self.expr(s.var), self.expr(s.start, True),
                                      k('downto') if s.down else k('to'), self.expr(s.limit, True))
            if s.step is not None:
                t += ' %s %s' % (k('by'), self.expr(s.step, True))
            self.line(t)
            self.stmts(s.body)
            self.line(k('endfor'))
        elif isinstance(s, DoTimes):
            self.line('%s %s %s' % (k('do'), self.expr(s.count, True), k('times')))
            self.stmts(s.body)
            self.line(k('enddo'))
        elif isinstance(s, Case):
            self.line('%s %s' % (k('case'), self.expr(s.sel, True)))
            for items, body in s.whens:
                its = []
                for it in items:
                    if it.hi is None:
                        its.append(self.expr(it.lo, True))
                    else:
                        its.append('%s .. %s' % (self.expr(it.lo, True), self.expr(it.hi, True)))
                self.line('%s %s' % (k('when'), ', '.join(its)))
                self.stmts(body)
            if s.other is not None:
                self.line(k('otherwise'))
                self.stmts(s.other)
            self.line(k('endcase'))
        elif isinstance(s, Goto):
            self.line('%s %s' % (k('goto'), s.label))
        elif isinstance(s, Label):
            self.ind -= 1
            self.line('%s:' % s.label)
            self.ind += 1
        elif isinstance(s, Break):
            self.line(k('break'))
        elif isinstance(s, Continue):
            self.line(k('continue'))
        elif isinstance(s, Return):
            if s.stmts is None:
                self.line('%s(%s)' % (k('return'), '' if s.e is None else self.expr(s.e, True)))
            else:
                self.line('%s(%s,' % (k('return'), self.expr(s.e, True)))
                self.stmts(s.stmts)
                self.line(')')
        elif isinstance(s, Halt):
            self.line(k('halt'))
        elif isinstance(s, Output):
            self.line('%s(%s)' % (s.kind, self.items(s.items)))
        else:
            raise ValueError('cannot print %r' % s)

    # declarations -----------------------------------------------------------
    def const_group(self, g):
        parts = []
        for c in g.consts:
            parts.append(c.name if c.expr is None else '%s = %s' % (c.name, self.expr(c.expr, True)))
        self.line('constant ' + ', '.join(parts))

    def var_group(self, g):
        parts = []
        for d in g.decls:
            if d.kind == 'str':
                t = '%s[%d]' % (d.name, d.cap)
                if d.init is not None:
                    t += ' = ' + self.expr(d.init, True)
            elif d.kind == 'arr':
                t = '%s[%s]' % (d.name, '' if d.size_open else str(d.size))
                if d.init is not None:
                    t += ' = [' + ', '.join('' if x is None else self.expr(x, True) for x in d.init) + ']'
            else:
                t = d.name
                if d.init is not None:
                    t += ' = ' + self.expr(d.init, True)
            parts.append(t)
        self.line(('string ' if g.kind == 'str' else 'integer ') + ', '.join(parts))

    def head(self, p):
        ps = []
        for d in p.params:
            ps.append('%s%s %s' % ('var ' if d.byref else '', 'integer' if d.kind == 'int' else 'string', d.name))
        pre = {'none': '', 'int': 'integer ', 'str': 'string '}[p.ret]
        return '%sproc %s(%s)' % (pre, p.name, ', '.join(ps))

    def proc(self, p):
        self.line(self.head(p))
        self.ind += 1
        for g in p.locals:
            if isinstance(g, ConstGroup):
                self.const_group(g)
            else:
                self.var_group(g)
        self.ind -= 1
        self.stmts(p.body)
        self.line('end %s' % p.name if p.end_name else 'end')
        self.line('')

    def program(self, prog):
        if prog.header:
            for l in prog.header.splitlines():
                self.line('// ' + l)
        for it in prog.items:
            if isinstance(it, ConstGroup):
                self.const_group(it)
            elif isinstance(it, VarGroup):
                self.var_group(it)
            elif isinstance(it, Forward):
                self.line('forward ' + self.head(it.proc))
            elif isinstance(it, Proc):
                self.proc(it)
        return '\n'.join(self.lines) + '\n'


def to_source(prog):
    return Printer().program(prog)
