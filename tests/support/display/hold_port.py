"""Holds a TCP port in the program's namespace, then becomes the program (same process id), so
the program meets a port already taken, as when another program holds it. A child process keeps
the port until the release file appears (or the program ends).

Usage: hold_port.py <port> <release file> <program> [args...]
"""

import os
import socket
import sys
import time

port, release, program = int(sys.argv[1]), sys.argv[2], sys.argv[3:]
holder = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
holder.bind(("0.0.0.0", port))
holder.listen()
parent = os.getpid()
if os.fork() == 0:
    while not os.path.exists(release) and os.getppid() == parent:
        time.sleep(0.1)
    os._exit(0)
holder.close()
os.execvp(program[0], program)
