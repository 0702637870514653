#!/usr/bin/env python3
"""Whole-compilation benchmark: qbx32 against the Lua 5.4 compiler on the same program.

Generates one large Quib program (hundreds of procs with locals, for/while/if chains, string
building and calls; over 10,000 lines, within the 64 KB code limit) and the same program in Lua,
then counts the instructions of a whole process run of each compiler with callgrind and measures
the peak memory of qbx32. Both are single-pass compilers doing the same job, so the instruction
counts compare the two directly. Instruction counts do not depend on the machine's load.

Usage: bench/compile_bench.py [path/to/qbx32]   (default build/qbx32; build it in Release first)
Needs valgrind and luac5.4 (Debian packages valgrind and lua5.4).
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile

PROCS = 360


def quib_proc(i):
    callee = f"Work{i - 1}(total, buf)" if i > 0 else "total = total + 1"
    return f"""// Work{i}: sums a series up to the limit with a step of its own, halves the sum
// until it is small, builds a label from the text, and passes both on to the
// proc before it.
//
proc Work{i}(integer limit, string text)
    integer i, total, step
    string buf[40]
    total = 0
    step = {i % 7 + 1}
    for i = 1 to limit
        if i mod 3 == 0
            total = total + i * step
        elseif i mod 5 == 0
            total = total - step
        else
            total = total + 2
        endif
    endfor
    while total > 1000
        total = total / 2
    endwhile
    buf = text + "-{i}"
    if length(buf) > 10 and total <> 0
        buf = buf[1:5]
    endif
    {callee}
end

"""


def lua_proc(i):
    callee = f"Work{i - 1}(total, buf)" if i > 0 else "total = total + 1"
    return f"""-- Work{i}: sums a series up to the limit with a step of its own, halves the sum
-- until it is small, builds a label from the text, and passes both on to the
-- proc before it.
--
function Work{i}(limit, text)
    local i, total, step
    local buf
    total = 0
    step = {i % 7 + 1}
    for i = 1, limit do
        if i % 3 == 0 then
            total = total + i * step
        elseif i % 5 == 0 then
            total = total - step
        else
            total = total + 2
        end
    end
    while total > 1000 do
        total = total // 2
    end
    buf = text .. "-{i}"
    if #buf > 10 and total ~= 0 then
        buf = string.sub(buf, 1, 5)
    end
    {callee}
end

"""


def instructions(command, workdir):
    out = os.path.join(workdir, "callgrind.out")
    subprocess.run(["valgrind", "--tool=callgrind", f"--callgrind-out-file={out}"] + command,
                   cwd=workdir, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    with open(out) as f:
        for line in f:
            if line.startswith("summary:") or line.startswith("totals:"):
                return int(line.split()[1])
    raise RuntimeError("no instruction total in callgrind output")


def peak_memory_kib(command, workdir):
    result = subprocess.run(["/usr/bin/time", "-v"] + command, cwd=workdir, check=True,
                            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    match = re.search(r"Maximum resident set size \(kbytes\): (\d+)", result.stderr)
    return int(match.group(1)) if match else -1


def main():
    qbx32 = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build/qbx32")
    for tool in ("valgrind", "luac5.4"):
        if shutil.which(tool) is None:
            sys.exit(f"{tool} is missing (Debian packages valgrind and lua5.4)")
    with tempfile.TemporaryDirectory() as work:
        quib = "".join(quib_proc(i) for i in range(PROCS))
        quib += "proc Main()\n    Work%d(50, \"start\")\nend\n" % (PROCS - 1)
        lua = "".join(lua_proc(i) for i in range(PROCS))
        lua += "Work%d(50, \"start\")\n" % (PROCS - 1)
        with open(os.path.join(work, "big.s"), "w") as f:
            f.write(quib)
        with open(os.path.join(work, "big.lua"), "w") as f:
            f.write(lua)

        qbx_command = [qbx32, "-!", "-q", "big.s"]
        check = subprocess.run(qbx_command, cwd=work, stdout=subprocess.PIPE, text=True)
        if check.returncode > 1 or not os.path.exists(os.path.join(work, "big.mac")):
            sys.exit("qbx32 did not compile the program:\n" + check.stdout[-2000:])
        code_bytes = os.path.getsize(os.path.join(work, "big.mac"))

        qbx = instructions(qbx_command, work)
        luac = instructions(["luac5.4", "-o", "/dev/null", "big.lua"], work)
        memory = peak_memory_kib(qbx_command, work)

        lines = quib.count("\n")
        print(f"program: {PROCS} procs, {lines} lines, compiled file {code_bytes} bytes")
        print(f"qbx32:   {qbx:>14,} instructions")
        print(f"luac5.4: {luac:>14,} instructions")
        print(f"ratio:   {qbx / luac:.3f} (target at most 0.40)")
        print(f"qbx32 peak memory: {memory} KiB (target under 8192)")
        ok = 5 * qbx <= 2 * luac and 0 < memory < 8192
        sys.exit(0 if ok else 1)


if __name__ == "__main__":
    main()
