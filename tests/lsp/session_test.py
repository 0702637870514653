#!/usr/bin/env python3
"""A scripted session with build/qbxls as an editor would hold it: initialize, open a source with an
error, hover a builtin, go to a proc defined in an include, complete a builtin prefix, list the
document's symbols, change the text to fix the error, shut down. Every expected value is worked out
from the sources below and the builtin table (symbols/builtins.inc).

Usage: session_test.py path/to/qbxls
"""

import sys
import tempfile
from pathlib import Path

sys.path.insert(0, str(Path(__file__).parent))
from lsp_client import Checks, Client, uri_of  # noqa: E402

INCLUDE = """// helpers of the main source
proc ShowCount(integer n)
    Message(Str(n))
end
"""

# Line 7 calls a proc that does not exist: error 335, which stops the compilation there.
MAIN = """#include "helpers.s"
integer total

proc Main()
    integer where
    where = Pos("b", "abc")
    ShowCunt(where)
    ShowCount(where + 1)
    total = where
end
"""

check = Checks()


def main():
    qbxls = str(Path(sys.argv[1]).resolve())
    with tempfile.TemporaryDirectory() as work:
        folder = Path(work) / "my macros"  # a blank in the name: the URI holds %20
        folder.mkdir()
        (folder / "helpers.s").write_text(INCLUDE)
        main_path = folder / "main.s"
        main_path.write_text(MAIN)
        uri = uri_of(main_path)
        check("the URI escapes the blank", "%20" in uri, uri)

        client = Client(qbxls, cwd=work)
        result = client.initialize()["result"]
        caps = result["capabilities"]
        check("position encoding", caps.get("positionEncoding") == "utf-16", caps.get("positionEncoding"))
        for provider in ("hoverProvider", "definitionProvider", "completionProvider", "documentSymbolProvider",
                         "referencesProvider", "signatureHelpProvider", "semanticTokensProvider"):
            check(provider, provider in caps, sorted(caps))

        # The source with the error.
        client.open(main_path, MAIN)
        diagnostics = client.diagnostics_for(uri)
        check("one diagnostic", len(diagnostics) == 1, diagnostics)
        if diagnostics:
            d = diagnostics[0]
            check("error code 2335", d.get("code") == 2335, d)
            check("severity error", d.get("severity") == 1, d)
            check("at ShowCunt", d["range"] == {"start": {"line": 6, "character": 4},
                                                "end": {"line": 6, "character": 12}}, d["range"])
            check("message names the symbol", "ShowCunt" in d["message"], d["message"])

        # Hover on the builtin Pos (line 6, column of "Pos").
        hover = client.request("textDocument/hover", {"textDocument": {"uri": uri},
                                                      "position": {"line": 5, "character": 13}})["result"]
        check("hover answered", hover is not None, hover)
        if hover:
            text = hover["contents"]["value"]
            check("hover shows the signature", "integer Pos(string, string)" in text, text)
            check("hover tells the command number is confirmed", "264" in text and "confirmed" in text, text)
            check("hover range is the name", hover["range"] == {"start": {"line": 5, "character": 12},
                                                                "end": {"line": 5, "character": 15}}, hover["range"])

        # Go to ShowCount in the include, called on line 8, after the error that stopped the
        # compilation: the include was read before it, so the proc is known.
        definition = client.request("textDocument/definition", {"textDocument": {"uri": uri},
                                                                "position": {"line": 7, "character": 6}})["result"]
        check("definition in the include while the error stands", definition == [{
            "uri": uri_of(folder / "helpers.s"),
            "range": {"start": {"line": 1, "character": 5}, "end": {"line": 1, "character": 14}}}], definition)
        # The include's own name in the #include directive leads to the file.
        link = client.request("textDocument/definition", {"textDocument": {"uri": uri},
                                                          "position": {"line": 0, "character": 12}})["result"]
        check("the #include leads to the file", link is not None and link[0]["uri"] == uri_of(folder / "helpers.s"), link)

        # Completion of a builtin prefix at the end of "    where = Pos": type "Subs" on a new line.
        completion = client.request("textDocument/completion", {"textDocument": {"uri": uri},
                                                                "position": {"line": 5, "character": 15}})["result"]
        labels = [item["label"] for item in completion["items"]]
        check("completion offers Pos", "Pos" in labels, labels[:20])
        check("completion offers PosFirstNonWhite? no: only the prefix Pos",
              all(label.lower().startswith("pos") for label in labels), labels[:20])

        # Symbols: the global, Main with its local, before the error stopped the reading (an outline
        # from the lexer alone).
        symbols = client.request("textDocument/documentSymbol", {"textDocument": {"uri": uri}})["result"]
        names = [s["name"] for s in symbols]
        check("symbols", names == ["total", "Main"], names)

        # Fix the error: "ShowCunt" becomes "ShowCount" (an incremental change of line 7).
        client.notify("textDocument/didChange", {
            "textDocument": {"uri": uri, "version": 2},
            "contentChanges": [{"range": {"start": {"line": 6, "character": 8}, "end": {"line": 6, "character": 10}},
                                "text": "Cou"}]})
        diagnostics = client.diagnostics_for(uri)
        # The error is gone; what remains is the note that total is written and never read, a hint
        # with the Unnecessary tag at the name's declaration.
        check("the error is gone, the unused name is a hint", diagnostics == [{
            "range": {"start": {"line": 1, "character": 8}, "end": {"line": 1, "character": 13}},
            "severity": 4, "code": 2, "source": "qbx32",
            "message": "'total' is assigned a value but never used", "tags": [1]}], diagnostics)

        definition = client.request("textDocument/definition", {"textDocument": {"uri": uri},
                                                                "position": {"line": 6, "character": 6}})["result"]
        check("definition in the include", definition == [{
            "uri": uri_of(folder / "helpers.s"),
            "range": {"start": {"line": 1, "character": 5}, "end": {"line": 1, "character": 14}}}], definition)

        symbols = client.request("textDocument/documentSymbol", {"textDocument": {"uri": uri}})["result"]
        names = [s["name"] for s in symbols]
        check("symbols after the fix", names == ["total", "Main"], names)
        main_symbol = next((s for s in symbols if s["name"] == "Main"), {})
        check("Main holds its local", [c["name"] for c in main_symbol.get("children", [])] == ["where"], main_symbol)
        check("Main spans lines 4 to 10", main_symbol.get("range", {}).get("start", {}).get("line") == 3 and
              main_symbol.get("range", {}).get("end", {}).get("line") == 9, main_symbol.get("range"))

        status = client.close_and_wait()
        check("exit status 0 after shutdown", status == 0, status)
        check("no file written", sorted(p.name for p in folder.iterdir()) == ["helpers.s", "main.s"],
              sorted(p.name for p in folder.iterdir()))

    check.finish("session")


if __name__ == "__main__":
    main()
