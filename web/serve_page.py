#!/usr/bin/python3
"""Serves the page's folder on 127.0.0.1, cross-origin isolated.

    python3 web/serve_page.py [--port N] [--not-isolated] [FOLDER]

FOLDER defaults to build/web. Port 0 takes a free port. The first line
printed is the page's address. Every response carries the two headers that
make the page cross-origin isolated (unless --not-isolated, as most static
hosts serve it), and a .wasm file its media type.
"""
import argparse
import functools
import http.server
import sys


class PageHandler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {
        **http.server.SimpleHTTPRequestHandler.extensions_map,
        ".wasm": "application/wasm",
        ".js": "text/javascript",
    }

    isolated = True

    def end_headers(self):
        if self.isolated:
            self.send_header("Cross-Origin-Opener-Policy", "same-origin")
            self.send_header("Cross-Origin-Embedder-Policy", "require-corp")
        self.send_header("Cache-Control", "no-cache")
        super().end_headers()

    def log_message(self, format, *args):
        pass


def main():
    parser = argparse.ArgumentParser(description="Serves the Pellidrift page on 127.0.0.1.")
    parser.add_argument("--port", type=int, default=8123)
    parser.add_argument("--not-isolated", action="store_true", help="without the cross-origin isolation headers")
    parser.add_argument("folder", nargs="?", default="build/web")
    options = parser.parse_args()
    PageHandler.isolated = not options.not_isolated
    handler = functools.partial(PageHandler, directory=options.folder)
    try:
        server = http.server.ThreadingHTTPServer(("127.0.0.1", options.port), handler)
    except OSError as error:
        sys.exit(f"serve_page: cannot listen on 127.0.0.1:{options.port}: {error.strerror}")
    print(f"http://127.0.0.1:{server.server_address[1]}/", flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    main()
