"""A small client of the Language Server Protocol over a child's standard input and output, in
Python's standard library only: framing, requests with their responses, notifications kept."""

import json
import os
import queue
import subprocess
import sys
import threading
import time
from pathlib import Path


def uri_of(path):
    """The file: URI of a path, as clients write it (blanks and other bytes percent-escaped)."""
    from urllib.parse import quote
    return "file://" + quote(str(Path(path).resolve()))


class Client:
    def __init__(self, program, cwd=None, args=()):
        self.process = subprocess.Popen([program, *args], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        stderr=subprocess.PIPE, cwd=cwd)
        self.next_id = 0
        self.messages = queue.Queue()
        self.notifications = []
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()

    def _read(self):
        out = self.process.stdout
        while True:
            length = None
            while True:
                line = out.readline()
                if not line:
                    self.messages.put(None)
                    return
                line = line.strip()
                if not line:
                    break
                name, _, value = line.partition(b":")
                if name.lower() == b"content-length":
                    length = int(value)
            body = out.read(length)
            self.messages.put(json.loads(body))

    def send_raw(self, data):
        self.process.stdin.write(data)
        self.process.stdin.flush()

    def send(self, message):
        body = json.dumps(message).encode()
        self.send_raw(b"Content-Length: %d\r\n\r\n" % len(body) + body)

    def notify(self, method, params=None):
        self.send({"jsonrpc": "2.0", "method": method, "params": params or {}})

    def request(self, method, params=None, timeout=30):
        self.next_id += 1
        self.send({"jsonrpc": "2.0", "id": self.next_id, "method": method, "params": params or {}})
        return self.response(self.next_id, timeout)

    def response(self, wanted_id, timeout=30):
        """The response to a request; notifications that come first are kept."""
        deadline = time.time() + timeout
        for i, message in enumerate(self.notifications):
            if "id" in message and "method" not in message and message["id"] == wanted_id:
                return self.notifications.pop(i)
        while True:
            message = self.messages.get(timeout=max(0.1, deadline - time.time()))
            if message is None:
                raise RuntimeError("the server ended before answering")
            if "id" in message and "method" not in message and message["id"] == wanted_id:
                return message
            self.notifications.append(message)

    def diagnostics_for(self, uri, timeout=30):
        """The next diagnostics published for a URI."""
        deadline = time.time() + timeout
        while True:
            for i, n in enumerate(self.notifications):
                if n.get("method") == "textDocument/publishDiagnostics" and n["params"]["uri"] == uri:
                    del self.notifications[i]
                    return n["params"]["diagnostics"]
            message = self.messages.get(timeout=max(0.1, deadline - time.time()))
            if message is None:
                raise RuntimeError("the server ended")
            self.notifications.append(message)

    def initialize(self, options=None, encodings=None):
        # As editors declare them: nested document symbols, Markdown in hovers.
        capabilities = {"textDocument": {"documentSymbol": {"hierarchicalDocumentSymbolSupport": True},
                                         "hover": {"contentFormat": ["markdown", "plaintext"]}}}
        if encodings:
            capabilities["general"] = {"positionEncodings": encodings}
        result = self.request("initialize", {"processId": os.getpid(), "rootUri": None,
                                             "capabilities": capabilities,
                                             "initializationOptions": options or {}})
        self.notify("initialized")
        return result

    def open(self, path, text, version=1):
        self.notify("textDocument/didOpen", {"textDocument": {"uri": uri_of(path), "languageId": "quib",
                                                              "version": version, "text": text}})

    def close_and_wait(self, timeout=30):
        self.request("shutdown")
        self.notify("exit")
        return self.process.wait(timeout)


class Checks:
    """Collects failed checks and ends the script with them."""

    def __init__(self):
        self.failures = []

    def __call__(self, what, condition, detail=""):
        if not condition:
            self.failures.append(f"{what}: {detail}")

    def finish(self, name):
        if self.failures:
            print("\n".join(self.failures))
            sys.exit(1)
        print(f"{name}: all checks passed")
