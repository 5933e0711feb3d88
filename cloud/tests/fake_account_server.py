#!/usr/bin/env python3
"""A fake account server for the tests: HTTPS on 127.0.0.1 with the certificate the test made.

Replies come from a table file the test writes (and may rewrite between requests), one line per path:
    <path>\t<HTTP status>\t<delay in ms>\t<body with backslash, tab and newline escaped>
A path with no line answers 404. Every request that arrived whole is appended to the log file as
    <method>\t<path>\t<body with backslash, tab and newline escaped>
so a test can tell which fields were sent, and that nothing was sent when the handshake was refused.
The port the server listens on is written to the port file once it accepts connections.
"""
import argparse
import http.server
import os
import ssl
import threading
import time


def escape(text):
    return text.replace("\\", "\\\\").replace("\t", "\\t").replace("\n", "\\n")


def unescape(text):
    plain = []
    i = 0
    while i < len(text):
        c = text[i]
        if c == "\\" and i + 1 < len(text):
            i += 1
            c = {"t": "\t", "n": "\n"}.get(text[i], text[i])
        plain.append(c)
        i += 1
    return "".join(plain)


def read_table(path):
    table = {}
    try:
        with open(path, encoding="utf-8") as f:
            for line in f.read().split("\n"):
                if not line:
                    continue
                parts = line.split("\t", 3)
                if len(parts) == 4:
                    table[parts[0]] = (int(parts[1]), int(parts[2]), unescape(parts[3]))
    except OSError:
        pass
    return table


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    log_lock = threading.Lock()

    def log_message(self, format, *args):  # keep the test's output quiet
        pass

    def record(self, body):
        with Handler.log_lock:
            with open(self.server.log_path, "a", encoding="utf-8") as f:
                f.write("%s\t%s\t%s\n" % (self.command, self.path, escape(body)))

    def answer(self):
        length = int(self.headers.get("Content-Length") or 0)
        if length < 0 or length > 1 << 20:
            self.send_error(413)
            return
        body = self.rfile.read(length).decode("utf-8", "replace") if length else ""
        self.record(body)
        path = self.path.lstrip("/")
        status, delay, reply = read_table(self.server.table_path).get(path, (404, 0, "not found"))
        if delay:
            time.sleep(delay / 1000.0)
        data = reply.encode("utf-8")
        self.send_response(status)
        self.send_header("Content-Type", "text/plain")
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)

    do_GET = answer
    do_POST = answer


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--cert", required=True)
    parser.add_argument("--key", required=True)
    parser.add_argument("--table", required=True)
    parser.add_argument("--log", required=True)
    parser.add_argument("--port-file", required=True)
    args = parser.parse_args()

    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    server.table_path = args.table
    server.log_path = args.log
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(args.cert, args.key)
    server.socket = context.wrap_socket(server.socket, server_side=True)
    open(args.log, "a").close()
    temporary = args.port_file + ".tmp"
    with open(temporary, "w") as f:
        f.write(str(server.server_address[1]))
    os.rename(temporary, args.port_file)
    server.serve_forever()


if __name__ == "__main__":
    main()
