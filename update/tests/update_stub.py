"""The update service's stand-in for the tests: an HTTPS server on 127.0.0.1 answering from a JSON file of
routes that the test may rewrite between requests. Each route: status, headers (list of "Name: value"),
and a body given as text ("body") or as a file ("bodyFile"). Every request is appended to the log file as
"METHOD path". Arguments: certificate, key, routes file, port file, log file."""
import http.server
import json
import ssl
import sys
import time

cert, key, routes_path, port_path, log_path = sys.argv[1:6]


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def answer(self, with_body):
        with open(log_path, "a") as log:
            log.write(f"{self.command} {self.path}\n")
        with open(routes_path) as routes_file:
            route = json.load(routes_file).get(self.path, {"status": 404, "headers": [], "body": ""})
        time.sleep(route.get("delay", 0))
        body = route.get("body", "").encode()
        if "bodyFile" in route:
            with open(route["bodyFile"], "rb") as body_file:
                body = body_file.read()
        self.send_response(route.get("status", 200))
        for line in route.get("headers", []):
            name, value = line.split(":", 1)
            self.send_header(name.strip(), value.strip())
        self.send_header("Content-Length", str(route.get("contentLength", len(body))))
        self.send_header("Connection", "close")
        self.end_headers()
        if with_body:
            split = route.get("pauseAfter", len(body))
            self.wfile.write(body[:split])
            self.wfile.flush()
            time.sleep(route.get("pause", 0))
            self.wfile.write(body[split:])

    def do_HEAD(self):
        self.answer(False)

    def do_GET(self):
        self.answer(True)


server = http.server.HTTPServer(("127.0.0.1", 0), Handler)
context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
context.load_cert_chain(cert, key)
server.socket = context.wrap_socket(server.socket, server_side=True)
with open(port_path + ".tmp", "w") as port_file:
    port_file.write(str(server.server_address[1]))
import os
os.rename(port_path + ".tmp", port_path)
server.serve_forever()
