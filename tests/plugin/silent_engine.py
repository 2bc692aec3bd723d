#!/usr/bin/env python3
"""An engine that connects to the debugger, stops at a break in FILE and
answers every command at once, except property_get, which it never answers
(but for the questions about the web request it serves, which it answers as
a script of a command line does: there is none).
Each command it receives is appended to LOG.

usage: silent_engine.py PORT FILE LOG
"""
import re
import socket
import sys

port, script, log = int(sys.argv[1]), sys.argv[2], sys.argv[3]
ns = 'xmlns="urn:debugger_protocol_v1"'
conn = socket.create_connection(("127.0.0.1", port))


def send(body):
    data = ('<?xml version="1.0" encoding="iso-8859-1"?>\n' + body).encode()
    conn.sendall(str(len(data)).encode() + b"\0" + data + b"\0")


def answer(name, tid):
    head = f'<response {ns} command="{name}" transaction_id="{tid}"'
    if name in ("run", "step_into", "step_over", "step_out"):
        return head + ' status="break" reason="ok"/>'
    if name == "stack_get":
        return (head + f'><stack where="{{main}}" level="0" type="file" filename="file://{script}" '
                'lineno="16"/></response>')
    if name == "context_get":
        return head + ' context="0"/>'
    if name == "breakpoint_list":
        return head + "/>"
    if name == "property_get":
        return head + '><error code="300"><message><![CDATA[can not get property]]></message></error></response>'
    return head + ' success="1"/>'


send(f'<init {ns} fileuri="file://{script}" language="PHP" protocol_version="1.0" appid="1" idekey="SILENT"/>')
pending = b""
with open(log, "a", encoding="utf-8") as out:
    while True:
        try:
            chunk = conn.recv(65536)
        except OSError:
            break
        if not chunk:
            break
        pending += chunk
        while b"\0" in pending:
            command, pending = pending.split(b"\0", 1)
            line = command.decode("utf-8", "replace")
            out.write(line + "\n")
            out.flush()
            name = line.split(" ", 1)[0]
            found = re.search(r"-i (\d+)", line)
            asks_request = "$_SERVER['REQUEST_" in line
            if (name == "property_get" and not asks_request) or not found:
                continue
            try:
                send(answer(name, found.group(1)))
            except OSError:
                break
