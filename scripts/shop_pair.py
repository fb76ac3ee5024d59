#!/usr/bin/env python3
"""Pairs one device of the whole shop through the test driver preloaded into it (tests/e2e/e2e_driver.cpp): on the
welcome view "Pair with a code", the code on the pairing keypad, "Pair device", and the answer to "Branch master?"
when it is asked. Used by scripts/shop.sh when a driver is given.

Usage: shop_pair.py <driver port file> <code> <ok|cancel> [<width> <height>]
Exits 0 once the pairing screens are gone, 1 when a step does not happen within its time."""
import json
import os
import socket
import sys
import time


def wait(what, timeout=60.0, step=0.2):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        got = what()
        if got:
            return got
        time.sleep(step)
    return None


class Driver:
    def __init__(self, port):
        self.sock = socket.create_connection(("127.0.0.1", port), timeout=30)
        self.buffer = b""

    def send(self, **command):
        self.sock.sendall(json.dumps(command).encode() + b"\n")
        while b"\n" not in self.buffer:
            piece = self.sock.recv(65536)
            if not piece:
                raise ConnectionError("the device closed its driver")
            self.buffer += piece
        line, self.buffer = self.buffer.split(b"\n", 1)
        return json.loads(line or b"{}")

    def shows(self, name, timeout=60.0):
        return wait(lambda: self.send(cmd="find", name=name).get("found"), timeout)

    def click(self, name, timeout=60.0):
        return self.shows(name, timeout) and self.send(cmd="click", name=name).get("ok")


def main():
    if len(sys.argv) not in (4, 6):
        print(__doc__, file=sys.stderr)
        return 2
    port_file, code, answer = sys.argv[1], sys.argv[2], sys.argv[3]
    port = wait(lambda: os.path.exists(port_file) and open(port_file).read().strip(), 60)
    if not port:
        print(f"no driver port in {port_file}", file=sys.stderr)
        return 1
    d = Driver(int(port))
    if not wait(lambda: len(d.send(cmd="windows").get("windows", [])) >= 1, 60):
        print("the device shows no window", file=sys.stderr)
        return 1
    if len(sys.argv) == 6:
        d.send(cmd="resize", width=int(sys.argv[4]), height=int(sys.argv[5]))
    if not d.click("welcome.pair") or not d.shows("setup.code"):
        print("the pairing screen did not open", file=sys.stderr)
        return 1
    for digit in code:
        if not d.click("key." + digit):
            print("the pairing keypad did not take the code", file=sys.stderr)
            return 1
    if not wait(lambda: d.send(cmd="get", name="setup.code", property="text").get("value") == code, 20):
        print("the pairing keypad did not take the code", file=sys.stderr)
        return 1
    if not d.click("setup.pair"):
        return 1
    # A till or a kitchen display is asked whether it is the branch master; the other roles are not.
    def settled():
        if d.send(cmd="find", name="confirmTitle").get("found"):
            return "asked"
        if not d.send(cmd="find", name="setup.code").get("found"):
            return "paired"
        return None
    state = wait(settled, 60)
    if state == "asked":
        d.click("confirmOk" if answer == "ok" else "confirmCancel")
        state = wait(lambda: not d.send(cmd="find", name="confirmTitle").get("found") and "paired", 30)
    if state != "paired":
        print("the device did not leave the pairing screen", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
