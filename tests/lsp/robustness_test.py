#!/usr/bin/env python3
"""build/qbxls under abuse: malformed JSON, a wrong Content-Length, unknown methods, requests on a
document that is not open, a document that includes itself, and a 150 MB document. Each gets an
error response or a diagnostic; the server never crashes, never hangs and never writes a file.

Usage: robustness_test.py path/to/qbxls
"""

import json
import sys
import tempfile
from pathlib import Path

sys.path.insert(0, str(Path(__file__).parent))
from lsp_client import Checks, Client, uri_of  # noqa: E402

check = Checks()


def frame(body):
    return b"Content-Length: %d\r\n\r\n" % len(body) + body


def main():
    qbxls = str(Path(sys.argv[1]).resolve())
    with tempfile.TemporaryDirectory() as work:
        folder = Path(work)
        client = Client(qbxls, cwd=work)

        # Before initialize every request is refused.
        early = client.request("textDocument/hover", {"textDocument": {"uri": "file:///x.s"},
                                                      "position": {"line": 0, "character": 0}})
        check("not initialized", early.get("error", {}).get("code") == -32002, early)
        client.initialize()

        # Malformed JSON: a parse error with a null id.
        client.send_raw(frame(b'{"jsonrpc":"2.0","id":7,"method":'))
        answer = client.response(None)
        check("malformed JSON", answer.get("error", {}).get("code") == -32700, answer)

        # Nesting beyond any message: refused, not a stack overflow.
        client.send_raw(frame(b"[" * 100000 + b"]" * 100000))
        answer = client.response(None)
        check("deep nesting", answer.get("error", {}).get("code") == -32700, answer)

        # A Content-Length shorter than the body: the rest is skipped up to the next header.
        body = json.dumps({"jsonrpc": "2.0", "id": 8, "method": "shutdownx"}).encode()
        client.send_raw(b"Content-Length: 10\r\n\r\n" + body)
        answer = client.response(None)
        check("short Content-Length", answer.get("error", {}).get("code") == -32700, answer)
        # A header without a number.
        client.send_raw(b"Content-Length: many\r\n\r\n{}")
        answer = client.response(None)
        check("bad header", answer.get("error", {}).get("code") == -32700, answer)
        # A Content-Length longer than the body, and the next message at once: the body ends where
        # the next header starts, and both are answered.
        body = json.dumps({"jsonrpc": "2.0", "id": 9, "method": "qbx/first"}).encode()
        client.send_raw(b"Content-Length: %d\r\n\r\n" % (len(body) + 40) + body)
        answer = client.request("qbx/second")
        check("the message after a long Content-Length", answer.get("error", {}).get("code") == -32601, answer)
        answer = client.response(9)
        check("the message with the long Content-Length", answer.get("error", {}).get("code") == -32601, answer)
        # The same, then silence: after a second the body is taken as it is.
        body = json.dumps({"jsonrpc": "2.0", "id": 10, "method": "qbx/third"}).encode()
        client.send_raw(b"Content-Length: %d\r\n\r\n" % (len(body) + 40) + body)
        client.send_raw(b"Content-Length: 30\r\n")  # the next header, unfinished
        answer = client.response(10)
        check("a long Content-Length before silence", answer.get("error", {}).get("code") == -32601, answer)
        client.send_raw(b"\r\n" + json.dumps({"jsonrpc": "2.0", "method": "qbx/x"}).encode()[:30])

        # Unknown methods: requests get MethodNotFound, notifications nothing.
        client.notify("$/unknownNotification", {})
        answer = client.request("textDocument/unknownRequest", {"textDocument": {"uri": "file:///nowhere.s"}})
        check("unknown request on no document", "error" in answer, answer)
        answer = client.request("qbx/unknown")
        check("unknown method", answer.get("error", {}).get("code") == -32601, answer)

        # A request on a document that is not open.
        answer = client.request("textDocument/hover", {"textDocument": {"uri": uri_of(folder / "closed.s")},
                                                       "position": {"line": 0, "character": 0}})
        check("unopened document", answer.get("error", {}).get("code") == -32602, answer)

        # A document that includes itself: the nesting of include files ends in a diagnostic.
        self_path = folder / "self.s"
        text = '#include "self.s"\nproc Main()\nend\n'
        self_path.write_text(text)
        client.open(self_path, text)
        diagnostics = client.diagnostics_for(uri_of(self_path))
        check("self include is diagnosed", any(d.get("code") == 2317 for d in diagnostics), diagnostics)
        answer = client.request("textDocument/documentSymbol", {"textDocument": {"uri": uri_of(self_path)}})
        check("symbols of the self-including document", "result" in answer, answer)

        # A document of 150 MB: refused with a diagnostic, and the server goes on.
        big_uri = uri_of(folder / "big.s")
        line = "// " + "x" * 96 + "\n"
        text = line * (150 * 1024 * 1024 // len(line))
        client.notify("textDocument/didOpen", {"textDocument": {"uri": big_uri, "languageId": "quib",
                                                                "version": 1, "text": text}})
        diagnostics = client.diagnostics_for(big_uri, timeout=120)
        check("the large document is diagnosed", len(diagnostics) == 1 and "larger" in diagnostics[0]["message"],
              diagnostics)
        answer = client.request("textDocument/hover", {"textDocument": {"uri": uri_of(self_path)},
                                                       "position": {"line": 1, "character": 6}})
        check("answers after the large document", "result" in answer, answer)

        # The same 150 MB as a file on the disk that a small document includes: read and analysed.
        (folder / "big.s").write_text(text)
        includer = folder / "includer.s"
        small = '#include "big.s"\nproc Main()\nend\n'
        includer.write_text(small)
        client.open(includer, small)
        diagnostics = client.diagnostics_for(uri_of(includer), timeout=120)
        check("a large include is read", diagnostics == [], diagnostics)
        answer = client.request("textDocument/documentSymbol", {"textDocument": {"uri": uri_of(includer)}})
        check("symbols beside a large include", [s["name"] for s in answer.get("result", [])] == ["Main"], answer)
        (folder / "big.s").unlink()
        includer.unlink()

        status = client.close_and_wait()
        check("exit status", status == 0, status)
        stderr = client.process.stderr.read().decode(errors="replace")
        check("nothing on standard error", stderr == "", stderr[:500])
        check("no file written", sorted(p.name for p in folder.iterdir()) == ["self.s"],
              sorted(p.name for p in folder.iterdir()))

    check.finish("robustness")


if __name__ == "__main__":
    main()
