#!/usr/bin/python3
"""A stand-in reading server for the host pass: logs each request and answers it with
the time of the request and -12.3 °C, as temperd answers.

    fake-reading-server.py ADDRESS PORT LOGFILE
"""
import socket
import sys
import time

address, port, log_path = sys.argv[1], int(sys.argv[2]), sys.argv[3]
sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
sock.bind((address, port))
while True:
    request, peer = sock.recvfrom(2048)
    with open(log_path, "a", encoding="utf-8") as log:
        log.write(f"{peer[0]} {request!r}\n")
    reply = time.strftime("%d.%m.%Y %H:%M:%S") + " -12.3\r"
    sock.sendto(reply.encode("ascii"), peer)
