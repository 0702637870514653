#!/usr/bin/env python3
"""Language-server latency: 100 edits to the generated benchmark source (bench/compile_bench.py's
program of 360 procs, over 10,000 lines), each followed by the diagnostics it brings and a hover.

For every edit the time from sending the change to receiving its diagnostics, and from then to the
hover's answer, is measured; the median and the 95th percentile of the whole round trip are
printed. The goal is a 95th percentile under 50 ms.

Usage: bench/lsp_bench.py [path/to/qbxls]   (default build/qbxls; build it in Release first)
"""

import os
import statistics
import sys
import tempfile
import time
from pathlib import Path

here = Path(__file__).resolve().parent
sys.path.insert(0, str(here))
sys.path.insert(0, str(here.parent / "tests" / "lsp"))
from compile_bench import PROCS, quib_proc  # noqa: E402
from lsp_client import Client, uri_of  # noqa: E402

EDITS = 100


def percentile(values, fraction):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(round(fraction * (len(ordered) - 1))))]


def main():
    qbxls = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build/qbxls")
    source = "".join(quib_proc(i) for i in range(PROCS))
    source += "proc Main()\n    Work%d(50, \"start\")\nend\n" % (PROCS - 1)
    lines = source.split("\n")
    # The lines that set a proc's step: each edit gives one of them another value.
    step_lines = [n for n, line in enumerate(lines) if line.strip().startswith("step = ")]
    with tempfile.TemporaryDirectory() as work:
        path = Path(work) / "big.s"
        path.write_text(source)
        uri = uri_of(path)
        client = Client(qbxls, cwd=work)
        client.initialize()
        start = time.perf_counter()
        client.open(path, source)
        client.diagnostics_for(uri, timeout=60)
        first = time.perf_counter() - start

        diagnostics_ms, hover_ms, total_ms = [], [], []
        for edit in range(EDITS):
            line = step_lines[(edit * 37) % len(step_lines)]
            old = lines[line]
            new = "    step = %d" % (edit % 9 + 1)
            lines[line] = new
            sent = time.perf_counter()
            client.notify("textDocument/didChange", {
                "textDocument": {"uri": uri, "version": edit + 2},
                "contentChanges": [{"range": {"start": {"line": line, "character": 0},
                                              "end": {"line": line, "character": len(old)}},
                                    "text": new}]})
            client.diagnostics_for(uri, timeout=60)
            published = time.perf_counter()
            # Hover on "step" in the line below ("total = 0" comes before it; "step" is a local).
            answer = client.request("textDocument/hover", {"textDocument": {"uri": uri},
                                                           "position": {"line": line, "character": 6}})
            done = time.perf_counter()
            if answer.get("result") is None:
                sys.exit(f"no hover at line {line + 1}: {answer}")
            diagnostics_ms.append((published - sent) * 1000)
            hover_ms.append((done - published) * 1000)
            total_ms.append((done - sent) * 1000)
        client.close_and_wait()

    print(f"source: {len(lines)} lines; first analysis {first * 1000:.1f} ms")
    for name, values in (("diagnostics", diagnostics_ms), ("hover", hover_ms), ("edit+diagnostics+hover", total_ms)):
        print(f"{name:24} median {statistics.median(values):6.1f} ms   95th percentile {percentile(values, 0.95):6.1f} ms")
    p95 = percentile(total_ms, 0.95)
    print(f"goal: 95th percentile under 50 ms: {'met' if p95 < 50 else 'missed'}")
    sys.exit(0 if p95 < 50 else 1)


if __name__ == "__main__":
    main()
