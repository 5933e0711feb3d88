#!/usr/bin/env python3
"""A proxy in front of the S3 test server that misbehaves on request.

The rules table (tab-separated, re-read whenever it changes) holds one rule a line:
    METHOD  KEY-PART  ACTION  COUNT
METHOD is GET, PUT, HEAD, DELETE or *; KEY-PART a text the request path must contain; COUNT how many
matching requests the rule takes (0: all). The first rule that matches and has requests left acts:
    403:CODE        a 403 with the service's error document for CODE
    403, 502, ...   that status without a body
    drop            the request reaches the server, its reply is never sent (the connection closes)
    short           the first half of the server's reply body, under a Content-Length of that half
    redirect:URL    a 307 to URL (the request path appended) without asking the server
Every request is logged as one line: METHOD, path, Content-MD5, whether a security token came, action.
The proxy also holds a port that never answers a connect (its backlog is full); it is written to the port
file after the proxy's own port.
"""
import argparse
import http.client
import os
import socket
import sys
import threading
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

rules_lock = threading.Lock()
rules = []  # [method, part, action, left]; left None means unlimited
rules_stamp = None


def load_rules(path):
    global rules, rules_stamp
    try:
        with open(path, encoding="utf-8") as table:
            text = table.read()
    except FileNotFoundError:
        text = ""
    if text == rules_stamp:
        return
    loaded = []
    for line in text.splitlines():
        fields = line.split("\t")
        if len(fields) != 4:
            continue
        count = int(fields[3])
        loaded.append([fields[0], fields[1], fields[2], count if count > 0 else None])
    rules = loaded
    rules_stamp = text


def take_action(table, method, path):
    with rules_lock:
        load_rules(table)
        for rule in rules:
            if rule[0] not in ("*", method) or rule[1] not in path:
                continue
            if rule[3] is not None:
                if rule[3] <= 0:
                    continue
                rule[3] -= 1
            return rule[2]
    return "pass"


class Proxy(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def handle_any(self):
        method = self.command
        length = int(self.headers.get("Content-Length") or 0)
        body = self.rfile.read(length) if length else b""
        action = take_action(self.server.table, method, self.path)
        with self.server.log_lock:
            with open(self.server.log, "a", encoding="utf-8") as log:
                log.write("\t".join([method, self.path, self.headers.get("Content-MD5", ""),
                                     "token" if self.headers.get("x-amz-security-token") else "",
                                     action]) + "\n")
        if action.startswith("redirect:"):
            self.reply(307, b"", {"Location": action[len("redirect:"):] + self.path})
            return
        if action.startswith("403:"):
            code = action[4:]
            document = ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Error><Code>%s</Code>"
                        "<Message>Access to the object is refused.</Message></Error>" % code).encode()
            self.reply(403, document, {"Content-Type": "application/xml"})
            return
        if action.isdigit():
            self.reply(int(action), b"")
            return
        status, headers, reply = self.forward(method, body)
        if action == "drop":
            self.close_connection = True
            self.connection.shutdown(socket.SHUT_RDWR)
            return
        if action == "short" and method == "GET" and len(reply) > 1:
            # A reply that says it is whole: the Content-Length announces only the bytes that are sent.
            reply = reply[: len(reply) // 2]
            headers = [(name, value) for name, value in headers if name.lower() != "content-length"]
            headers.append(("Content-Length", str(len(reply))))
        self.send_response(status)
        for name, value in headers:
            self.send_header(name, value)
        self.end_headers()
        if method != "HEAD":
            self.wfile.write(reply)

    def forward(self, method, body):
        connection = http.client.HTTPConnection("127.0.0.1", self.server.target, timeout=60)
        headers = {name: value for name, value in self.headers.items()
                   if name.lower() not in ("expect", "transfer-encoding", "connection")}
        connection.request(method, self.path, body=body if method in ("PUT", "POST") else None,
                           headers=headers)
        response = connection.getresponse()
        reply = response.read()
        kept = [(name, value) for name, value in response.getheaders()
                if name.lower() not in ("transfer-encoding", "connection", "content-length")]
        kept.append(("Content-Length", str(len(reply)) if method != "HEAD"
                     else response.getheader("Content-Length", "0")))
        connection.close()
        return response.status, kept, reply

    def reply(self, status, body, headers=None):
        self.send_response(status)
        for name, value in (headers or {}).items():
            self.send_header(name, value)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        if self.command != "HEAD":
            self.wfile.write(body)

    do_GET = do_PUT = do_HEAD = do_DELETE = do_POST = handle_any


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--target", type=int, required=True)
    parser.add_argument("--table", required=True)
    parser.add_argument("--log", required=True)
    parser.add_argument("--port-file", required=True)
    options = parser.parse_args()

    server = ThreadingHTTPServer(("127.0.0.1", 0), Proxy)
    server.daemon_threads = True
    server.target = options.target
    server.table = options.table
    server.log = options.log
    server.log_lock = threading.Lock()

    # A port whose connects are never answered: a listener that never accepts, its backlog filled.
    silent = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    silent.bind(("127.0.0.1", 0))
    silent.listen(0)
    fillers = []
    for _ in range(4):
        filler = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        filler.setblocking(False)
        try:
            filler.connect(silent.getsockname())
        except BlockingIOError:
            pass
        fillers.append(filler)

    temporary = options.port_file + ".tmp"
    with open(temporary, "w", encoding="utf-8") as out:
        out.write("%d %d\n" % (server.server_address[1], silent.getsockname()[1]))
    os.rename(temporary, options.port_file)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    return 0


if __name__ == "__main__":
    sys.exit(main())
