#!/usr/bin/env python3
"""Local servers for Haulwave!'s tests and benchmarks (python3 standard library only).

Started by scripts/test-servers, one process per server, always on 127.0.0.1:

  http PORT ROOT         HTTP/1.1 file server for ROOT plus the routes of Handler
  https PORT ROOT CERT   the same over TLS with a self-signed certificate
  silent PORT            accepts connections and never answers
  blackhole PORT         listens with a full accept queue, so a connect never completes
  hold PORT              binds the port without listening: a connect is refused, and
                         nobody else can take the port while this runs
  make-file PATH SIZE    writes SIZE bytes of the test pattern to PATH
"""

import http.server
import os
import random
import socket
import ssl
import sys
import threading
import time
import urllib.parse

BLOCK = 1 << 20

NOT_FOUND_PAGE = (
    "<HTML><HEAD><TITLE>404 Object Not Found</TITLE></HEAD>\r\n"
    "<BODY><H1>404 Object Not Found</H1>The requested URL was not found.</BODY></HTML>\r\n"
)


def make_file(path, size):
    """Random-looking bytes, every 1 MiB block a different rotation of one random block,
    so a piece delivered twice or at the wrong place never matches the file on disk."""
    base = random.Random(20240601).randbytes(BLOCK)
    tmp = path + ".part"
    with open(tmp, "wb") as out:
        written, k = 0, 0
        while written < size:
            shift = (k * 4099) % BLOCK
            block = base[shift:] + base[:shift]
            take = min(BLOCK, size - written)
            out.write(block[:take])
            written += take
            k += 1
    os.replace(tmp, path)


class Handler(http.server.SimpleHTTPRequestHandler):
    """Files under the root, plus:
    /redirect/N         N redirects (302), the last one to /small.txt
    /loop               redirects to itself, for ever
    /status/CODE        answers CODE with a small HTML page
    /drip?size=&chunk=&interval=   Content-Length size, then chunk bytes every interval ms
    /slow/PATH?chunk=&interval=    the file PATH under the root, chunk bytes every interval ms
    /cut?size=&after=   Content-Length size, then only the first `after` bytes and a hang-up
    any missing file    404 with an HTML page holding "404 Object Not Found"
    """

    protocol_version = "HTTP/1.1"
    # Headers and body go out in separate writes; with Nagle each kept-open request would
    # wait for the client's delayed ACK.
    disable_nagle_algorithm = True

    def do_GET(self):
        parts = urllib.parse.urlsplit(self.path)
        path, query = parts.path, urllib.parse.parse_qs(parts.query)
        if path.startswith("/redirect/"):
            count = int(path.rsplit("/", 1)[1] or 0)
            target = "/small.txt" if count <= 1 else "/redirect/%d" % (count - 1)
            return self.send_small(302, "Found", b"", [("Location", target)])
        if path == "/loop":
            return self.send_small(302, "Found", b"", [("Location", "/loop")])
        if path.startswith("/status/"):
            code = int(path.rsplit("/", 1)[1])
            body = ("<HTML><BODY>Status %d</BODY></HTML>" % code).encode()
            return self.send_small(code, None, body, [("Content-Type", "text/html")])
        if path == "/drip":
            return self.drip(query)
        if path.startswith("/slow/"):
            return self.slow(path[len("/slow/"):], query)
        if path == "/cut":
            return self.cut(query)
        return super().do_GET()

    def send_small(self, code, message, body, headers):
        self.send_response(code, message)
        for name, value in headers:
            self.send_header(name, value)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def drip(self, query):
        size = int(query.get("size", ["1000"])[0])
        chunk = max(1, int(query.get("chunk", ["100"])[0]))
        interval = int(query.get("interval", ["50"])[0]) / 1000.0
        self.send_response(200)
        self.send_header("Content-Type", "text/plain")
        self.send_header("Content-Length", str(size))
        self.end_headers()
        sent = 0
        while sent < size:
            take = min(chunk, size - sent)
            self.wfile.write(bytes((65 + (sent + i) % 26) for i in range(take)))
            sent += take
            if sent < size:
                time.sleep(interval)

    def cut(self, query):
        size = int(query.get("size", ["1000"])[0])
        after = min(size, int(query.get("after", ["100"])[0]))
        self.send_response(200)
        self.send_header("Content-Type", "application/octet-stream")
        self.send_header("Content-Length", str(size))
        self.end_headers()
        self.wfile.write(bytes((65 + i % 26) for i in range(after)))
        self.wfile.flush()
        # The server hangs up with the body unfinished, as a dropped connection would.
        self.close_connection = True

    def slow(self, relative, query):
        full = os.path.realpath(os.path.join(self.directory, urllib.parse.unquote(relative)))
        if not full.startswith(os.path.realpath(self.directory) + os.sep) or not os.path.isfile(full):
            return self.send_error(404)
        with open(full, "rb") as f:
            body = f.read()
        chunk = max(1, int(query.get("chunk", ["100"])[0]))
        interval = int(query.get("interval", ["10"])[0]) / 1000.0
        self.send_response(200)
        self.send_header("Content-Type", "text/html")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        for at in range(0, len(body), chunk):
            self.wfile.write(body[at:at + chunk])
            self.wfile.flush()
            if at + chunk < len(body):
                time.sleep(interval)

    def send_error(self, code, message=None, explain=None):
        if code != 404:
            return super().send_error(code, message, explain)
        body = NOT_FOUND_PAGE.encode()
        self.send_small(404, "Object Not Found", body, [("Content-Type", "text/html")])

    def copyfile(self, source, outputfile):
        # sendfile keeps the server out of the way when the client's speed is measured.
        self.connection.sendfile(source)


def serve_http(port, root, cert=None):
    handler = lambda *args, **kwargs: Handler(*args, directory=root, **kwargs)
    # Ten parallel clients must not overflow the default backlog of 5 (a dropped SYN is
    # retried only after a second).
    http.server.ThreadingHTTPServer.request_queue_size = 128
    server = http.server.ThreadingHTTPServer(("127.0.0.1", port), handler)
    server.daemon_threads = True
    if cert:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(cert)
        server.socket = context.wrap_socket(server.socket, server_side=True)
    server.serve_forever()


def serve_silent(port):
    listener = socket.create_server(("127.0.0.1", port))
    held = []
    while True:
        connection, _ = listener.accept()
        held.append(connection)


def serve_blackhole(port):
    # Linux drops a SYN while the accept queue is full; with a backlog of 0 two
    # connections of our own fill it, so a client's connect hangs until it gives up.
    listener = socket.socket()
    listener.bind(("127.0.0.1", port))
    listener.listen(0)
    fillers = []
    for _ in range(2):
        filler = socket.socket()
        filler.setblocking(False)
        filler.connect_ex(("127.0.0.1", port))
        fillers.append(filler)
    threading.Event().wait()


def serve_hold(port):
    holder = socket.socket()
    holder.bind(("127.0.0.1", port))
    print("bound %d" % port, flush=True)
    threading.Event().wait()


def main(argv):
    mode = argv[1] if len(argv) > 1 else ""
    if mode == "make-file" and len(argv) == 4:
        return make_file(argv[2], int(argv[3]))
    if mode in ("http", "https") and len(argv) == (4 if mode == "http" else 5):
        return serve_http(int(argv[2]), argv[3], argv[4] if mode == "https" else None)
    if mode in ("silent", "blackhole", "hold") and len(argv) == 3:
        return {"silent": serve_silent, "blackhole": serve_blackhole,
                "hold": serve_hold}[mode](int(argv[2]))
    sys.stderr.write(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv) or 0)
