#!/usr/bin/python3
"""A small FTP server for the tests of the update downloads: it serves the files of a
folder (passive mode, binary), logs every command it receives to a file, and can cut
the data connection of the first download of a file after a number of bytes, as a
network failure would. It prints its port on its first line of output.

    fake_ftp_server.py ROOT LOG [--user U --password P] [--cut NAME:BYTES] [--no-rest]
"""
import argparse
import os
import socket
import socketserver
import sys
import threading

opts = argparse.ArgumentParser()
opts.add_argument("root")
opts.add_argument("log")
opts.add_argument("--user", default="anonymous")
opts.add_argument("--password", default="")
opts.add_argument("--cut", action="append", default=[])
opts.add_argument("--no-rest", action="store_true")
args = opts.parse_args()
cuts = {}
for c in args.cut:
    name, count = c.rsplit(":", 1)
    cuts[name] = int(count)
lock = threading.Lock()


def log(line):
    with lock, open(args.log, "a") as f:
        f.write(line + "\n")


class Handler(socketserver.StreamRequestHandler):
    def reply(self, text):
        self.wfile.write((text + "\r\n").encode())

    def handle(self):
        self.cwd = ""
        self.user = None
        self.logged_in = False
        self.rest = 0
        self.passive = None
        self.reply("220 fake ftp")
        while True:
            line = self.rfile.readline()
            if not line:
                return
            line = line.decode("utf-8", "replace").rstrip("\r\n")
            log(line)
            verb, _, arg = line.partition(" ")
            verb = verb.upper()
            if verb == "QUIT":
                self.reply("221 bye")
                return
            if verb == "USER":
                self.user = arg
                self.reply("331 password please")
            elif verb == "PASS":
                self.logged_in = self.user == args.user and arg == args.password
                self.reply("230 logged in" if self.logged_in else "530 login incorrect")
            elif not self.logged_in:
                self.reply("530 not logged in")
            elif verb in ("SYST",):
                self.reply("215 UNIX Type: L8")
            elif verb in ("TYPE", "NOOP", "OPTS", "MODE", "STRU"):
                self.reply("200 ok")
            elif verb == "PWD":
                self.reply('257 "/%s"' % self.cwd)
            elif verb == "CWD":
                path = arg.lstrip("/") if arg.startswith("/") else os.path.join(self.cwd, arg)
                if os.path.isdir(os.path.join(args.root, path)) and ".." not in path.split("/"):
                    self.cwd = path.strip("/")
                    self.reply("250 ok")
                else:
                    self.reply("550 no such folder")
            elif verb == "EPSV":
                self.open_passive()
                self.reply("229 Entering Extended Passive Mode (|||%d|)" % self.passive.getsockname()[1])
            elif verb == "PASV":
                self.open_passive()
                port = self.passive.getsockname()[1]
                self.reply("227 Entering Passive Mode (127,0,0,1,%d,%d)" % (port >> 8, port & 255))
            elif verb == "SIZE":
                path = self.file(arg)
                self.reply("213 %d" % os.path.getsize(path) if path else "550 no such file")
            elif verb == "REST":
                if args.no_rest:
                    self.reply("502 REST not implemented")
                else:
                    self.rest = int(arg)
                    self.reply("350 restarting at %d" % self.rest)
            elif verb == "RETR":
                self.retr(arg)
            else:
                self.reply("502 not implemented")

    def file(self, name):
        path = os.path.join(args.root, self.cwd, name)
        return path if os.path.isfile(path) and ".." not in name.split("/") else None

    def open_passive(self):
        if self.passive:
            self.passive.close()
        self.passive = socket.socket()
        self.passive.bind(("127.0.0.1", 0))
        self.passive.listen(1)

    def retr(self, name):
        path = self.file(name)
        start, self.rest = self.rest, 0
        if not path or not self.passive:
            self.reply("550 no such file")
            return
        with open(path, "rb") as f:
            data = f.read()[start:]
        self.reply("150 Opening BINARY mode data connection for %s (%d bytes)" % (name, len(data)))
        conn, _ = self.passive.accept()
        self.passive.close()
        self.passive = None
        with lock:
            cut = cuts.pop(name, None)
        if cut is not None:
            conn.sendall(data[:cut])
            conn.close()
            self.reply("426 Connection closed; transfer aborted")
            return
        conn.sendall(data)
        conn.close()
        self.reply("226 Transfer complete")


class Server(socketserver.ThreadingTCPServer):
    daemon_threads = True
    allow_reuse_address = True


server = Server(("127.0.0.1", 0), Handler)
print(server.server_address[1], flush=True)
server.serve_forever()
