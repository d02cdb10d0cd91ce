#!/usr/bin/python3
"""A session manager's server for the tests, written from the NSM protocol's published messages:
it answers an announce as a session server does and sends a client the requests the test asks for,
over UDP through liblo (python3-liblo).

Its first line on standard output is "url", a tab and the URL, the address to give a client as NSM_URL. Then each
message that reaches it is one line: the path and the arguments, separated by tabs.

Commands, one a line on standard input, fields separated by tabs:
    open PATH NAME ID     /nsm/client/open to the client that announced last
    save | show | hide | loaded
                          /nsm/client/save, show_optional_gui, hide_optional_gui, session_is_loaded
    send PATH TYPES ARG...
                          any message, its arguments typed as TYPES says (s, i, f)
    stranger COMMAND...   the command, sent from another socket than the server's
    refuse CODE MESSAGE   answer the next announce with /error
    silent                answer no announce
The last two say "ok" and their name once taken, so that a client announces only after.
    quit                  end (a server that goes away)
The server ends, too, when its standard input closes.
"""
import os
import re
import select
import socket
import sys

import liblo

ANNOUNCE = "/nsm/server/announce"
NAME = "Stand-in session server"
CAPABILITIES = ":server-control:broadcast:optional-gui:"

# Port 0, the system's choice: liblo's own draws from a sequence seeded by the second, and tests
# that start together would try the same ports.
server = liblo.Server(0)
stranger = liblo.Server(0)
client = None
announce_answer = ("reply",)


def say(*fields):
    print("\t".join(str(f) for f in fields), flush=True)


def on_message(path, args, types, source):
    global client, announce_answer
    say(path, *args)
    if path != ANNOUNCE:
        return
    client = source
    if announce_answer[0] == "reply":
        server.send(client, "/reply", ANNOUNCE, "Welcome", NAME, CAPABILITIES)
    elif announce_answer[0] == "refuse":
        code, message = announce_answer[1:]
        server.send(client, liblo.Message("/error", ANNOUNCE, ("i", int(code)), message))
        announce_answer = ("reply",)


def typed(types, args):
    kinds = {"s": str, "i": int, "f": float}
    return [(t, kinds[t](a)) for t, a in zip(types, args)]


def message_of(fields):
    simple = {"save": "/nsm/client/save", "show": "/nsm/client/show_optional_gui",
              "hide": "/nsm/client/hide_optional_gui", "loaded": "/nsm/client/session_is_loaded"}
    if fields[0] == "open":
        return liblo.Message("/nsm/client/open", *fields[1:4])
    if fields[0] in simple:
        return liblo.Message(simple[fields[0]])
    if fields[0] == "send":
        return liblo.Message(fields[1], *typed(fields[2], fields[3:]))
    raise ValueError("unknown command " + fields[0])


def obey(line):
    global announce_answer
    fields = line.rstrip("\n").split("\t")
    if not fields[0]:
        return
    if fields[0] != "quit" and fields[0] not in ("refuse", "silent") and client is None:
        say("error", "no client has announced")
        return
    if fields[0] == "quit":
        sys.exit(0)
    if fields[0] == "refuse":
        announce_answer = ("refuse", fields[1], fields[2])
        say("ok", "refuse")
    elif fields[0] == "silent":
        announce_answer = ("silent",)
        say("ok", "silent")
    elif fields[0] == "stranger":
        stranger.send(client, message_of(fields[1:]))
    else:
        server.send(client, message_of(fields))


server.add_method(None, None, on_message)


def bound_port(osc_server):
    with socket.fromfd(osc_server.fileno(), socket.AF_INET, socket.SOCK_DGRAM) as bound:
        return bound.getsockname()[1]


# The URL as a session server gives it, with this machine's name, and the port bound.
say("url", re.sub(r":\d+/$", ":%d/" % bound_port(server), server.url))
# Commands are read from the descriptor as they come, not through Python's buffer, which select
# cannot see into.
commands = sys.stdin.fileno()
pending = b""
while True:
    readable, _, _ = select.select([commands, server.fileno()], [], [])
    if server.fileno() in readable:
        server.recv(0)
    if commands in readable:
        chunk = os.read(commands, 4096)
        if not chunk:
            break
        pending += chunk
        while b"\n" in pending:
            line, pending = pending.split(b"\n", 1)
            obey(line.decode())
