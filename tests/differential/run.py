#!/usr/bin/env python3
"""Differential test of the compiler: random programs, compiled and run, against the evaluator.

    run.py --qbx32 PATH --qbxrun PATH --seeds A B [--jobs N] [--keep DIR] [--avoid FLAG ...]
           [--avoid-open] [--no-reduce] [--max-fail N]

For every seed in A..B-1: generate a program, write it as prog.s (prog.si for system mode), compile
it (it must compile with exit status 0 and without any diagnostic), run the compiled file with
qbxrun and compare its output with the evaluator's. The first difference is reported with the
program, a diff of the outputs and a reduced program that still shows a difference. Without
--qbxrun only the compilation is checked. Exit status 0 when every seed passes, 1 otherwise.
"""

import argparse
import difflib
import multiprocessing
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

sys.dont_write_bytecode = True      # no __pycache__ in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import evaluate      # noqa: E402
import generate      # noqa: E402
import quibast       # noqa: E402
import reduce        # noqa: E402

DIAG = re.compile(r'^(Note|Warning|Error)\b', re.M)

OPTS = {}


def compile_prog(prog, workdir, qbx32):
    """Writes and compiles prog. Returns (source, mac path, exit status, diagnostic lines)."""
    src = quibast.to_source(prog)
    name = os.path.join(workdir, 'prog.si' if prog.system else 'prog.s')
    with open(name, 'w', newline='\n') as f:
        f.write(src)
    mac = os.path.join(workdir, 'prog.mac')
    if os.path.exists(mac):
        os.remove(mac)
    p = subprocess.run([qbx32, '-!', name, mac], stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                       stderr=subprocess.STDOUT, timeout=60)
    text = p.stdout.decode('latin-1')
    diags = [l for l in text.splitlines() if DIAG.match(l)]
    return src, mac, p.returncode, diags


def run_mac(mac, qbxrun):
    """Runs a compiled file. Returns (exit status, stdout, stderr)."""
    try:
        p = subprocess.run([qbxrun, mac], stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                           stderr=subprocess.PIPE, timeout=20)
    except subprocess.TimeoutExpired:
        return 'timeout', '', 'qbxrun did not finish within 20 s'
    return p.returncode, p.stdout.decode('latin-1'), p.stderr.decode('latin-1')


def check(prog, workdir, qbx32, qbxrun, strict=True):
    """Compares one program. Returns None when it passes, else a dict describing the problem.

    kind: 'compile' (not clean), 'unfit' (the evaluator refuses it), 'differ' (outputs differ or
    qbxrun failed)."""
    try:
        expected, halted = evaluate.expected_output(prog)
    except evaluate.Unfit as e:
        return {'kind': 'unfit', 'why': str(e)}
    except (KeyError, RecursionError) as e:
        # a tree the reducer broke (a declaration gone that something still names)
        return {'kind': 'unfit', 'why': 'broken tree: %r' % e}
    src, mac, rc, diags = compile_prog(prog, workdir, qbx32)
    if rc != 0 or (strict and diags) or not os.path.exists(mac):
        return {'kind': 'compile', 'src': src, 'rc': rc, 'diags': diags}
    if not qbxrun:
        return None
    rrc, out, err = run_mac(mac, qbxrun)
    if rrc == 0 and out == expected:
        return None
    return {'kind': 'differ', 'src': src, 'expected': expected, 'actual': out, 'rc': rrc, 'stderr': err}


def one_seed(seed):
    o = OPTS
    workdir = tempfile.mkdtemp(prefix='seed%d_' % seed, dir=o['tmp'])
    try:
        try:
            prog = generate.generate(seed, o['avoid'])
        except RuntimeError as e:
            return seed, {'kind': 'generate', 'why': str(e)}
        res = check(prog, workdir, o['qbx32'], o['qbxrun'])
        if res is not None and o['keep']:
            d = os.path.join(o['keep'], 'seed%d' % seed)
            os.makedirs(d, exist_ok=True)
            for f in os.listdir(workdir):
                shutil.copy(os.path.join(workdir, f), d)
        return seed, res
    finally:
        shutil.rmtree(workdir, ignore_errors=True)


def describe(seed, res, out):
    w = out.write
    w('== seed %d: %s\n' % (seed, res['kind']))
    if res['kind'] in ('unfit', 'generate'):
        w(res['why'] + '\n')
        return
    w('-- program\n')
    w(res['src'])
    if res['kind'] == 'compile':
        w('-- qbx32 exit status %s\n' % res['rc'])
        for d in res['diags']:
            w(d + '\n')
        return
    w('-- qbxrun exit status %s\n' % res['rc'])
    if res['stderr']:
        w('-- qbxrun stderr\n' + res['stderr'] + ('\n' if not res['stderr'].endswith('\n') else ''))
    diff = difflib.unified_diff(res['expected'].splitlines(), res['actual'].splitlines(),
                                'expected', 'actual', lineterm='', n=2)
    w('-- output (unified diff, expected -> actual)\n')
    for l in diff:
        w(l + '\n')


def main(argv):
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument('--qbx32', required=True)
    ap.add_argument('--qbxrun')
    ap.add_argument('--seeds', nargs=2, type=int, required=True, metavar=('A', 'B'))
    ap.add_argument('--jobs', type=int, default=os.cpu_count() or 1)
    ap.add_argument('--keep', help='directory for the files of failing seeds')
    ap.add_argument('--avoid', action='append', default=[], choices=sorted(generate.FLAGS),
                    help='leave a construct out (see FINDINGS.md)')
    ap.add_argument('--avoid-open', action='store_true',
                    help='leave out the constructs of every open fault (generate.OPEN, FINDINGS.md)')
    ap.add_argument('--no-reduce', action='store_true')
    ap.add_argument('--reduce-seconds', type=int, default=300, help='time limit of the reduction')
    ap.add_argument('--max-fail', type=int, default=1, help='stop after this many failing seeds')
    a = ap.parse_args(argv)
    avoid = sorted(set(a.avoid) | (set(generate.OPEN) if a.avoid_open else set()))
    tmp = tempfile.mkdtemp(prefix='qbxdiff_')     # removed at the end, also after a stopped pool
    OPTS.update(qbx32=os.path.abspath(a.qbx32), qbxrun=a.qbxrun and os.path.abspath(a.qbxrun),
                avoid=avoid, keep=a.keep, tmp=tmp)
    try:
        return run_seeds(a, tmp)
    finally:
        shutil.rmtree(tmp, ignore_errors=True)


def run_seeds(a, tmp):
    seeds = range(a.seeds[0], a.seeds[1])
    t0 = time.time()
    fails = []
    passed = 0
    with multiprocessing.Pool(a.jobs, initializer=OPTS.update, initargs=(dict(OPTS),)) as pool:
        for seed, res in pool.imap_unordered(one_seed, seeds, chunksize=4):
            if res is None:
                passed += 1
                continue
            fails.append((seed, res))
            if len(fails) >= a.max_fail:
                pool.terminate()
                break
    fails.sort(key=lambda x: x[0])
    for seed, res in fails:
        describe(seed, res, sys.stdout)
    if fails and not a.no_reduce:
        seed, res = fails[0]
        if res['kind'] in ('differ', 'compile'):
            sys.stdout.write('-- reducing seed %d ...\n' % seed)
            sys.stdout.flush()
            small = reduce.reduce_seed(seed, OPTS, res['kind'], a.reduce_seconds)
            if small is not None:
                sys.stdout.write('-- reduced program\n')
                describe(seed, small, sys.stdout)
    sys.stdout.write('%d passed, %d failed (of %d seeds from %d) in %.1f s\n'
                     % (passed, len(fails), len(seeds), a.seeds[0], time.time() - t0))
    return 1 if fails else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
