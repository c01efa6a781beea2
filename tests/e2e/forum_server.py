#!/usr/bin/python3
"""A stand-in for the forum's web site: serves the files of a folder over HTTP (and, given a
certificate, HTTPS) and notes every request it gets, one line each, in a log.

    forum_server.py SITE LOG [--https CERT KEY]

Listens on port 80 (and 443) of 127.0.0.1: meant for a private network namespace of a test,
where the forum's host name is mapped to that address. Paths under /auth/ ask for a user name
and password (Basic); anything else is a file of SITE, "/" its index.html.
"""
import http.server
import ssl
import sys
import threading


class Handler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, format, *args):
        pass

    def note(self):
        with open(self.server.log, "a") as log:
            log.write("%s %s %s\n" % (self.server.scheme, self.command, self.path))

    def do_GET(self):
        self.note()
        if self.path.startswith("/auth/"):
            # The picture tells the test that the browser showed this page.
            body = (b"<html><head><title>401 from the server</title></head>"
                    b"<body>refused<img src=\"/seen-401.png\"></body></html>")
            self.send_response(401)
            self.send_header("WWW-Authenticate", 'Basic realm="members"')
            self.send_header("Content-Type", "text/html")
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)
            return
        super().do_GET()


def serve(port, scheme, site, log, context=None):
    handler = lambda *a, **k: Handler(*a, directory=site, **k)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", port), handler)
    server.scheme = scheme
    server.log = log
    if context:
        server.socket = context.wrap_socket(server.socket, server_side=True)
    server.serve_forever()


def main():
    site, log = sys.argv[1], sys.argv[2]
    threads = [threading.Thread(target=serve, args=(80, "http", site, log), daemon=True)]
    if len(sys.argv) == 6 and sys.argv[3] == "--https":
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(sys.argv[4], sys.argv[5])
        threads.append(threading.Thread(target=serve, args=(443, "https", site, log, context),
                                        daemon=True))
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()


if __name__ == "__main__":
    main()
