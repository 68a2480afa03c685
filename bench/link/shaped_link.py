#!/usr/bin/env python3
"""A shaped link between a client and a TCP server, for benchmarks (not a test).

Listens on 127.0.0.1:LISTEN_PORT and forwards every connection to TARGET_HOST:TARGET_PORT. Each
direction is a link of its own: a bandwidth cap (bytes leave one after another at that rate) and
a one-way delay added to every chunk; a round trip costs twice the delay. The bytes sent each way
are counted, and written as JSON to --stats whenever a connection ends and when the proxy stops
(SIGTERM, SIGINT).

    shaped_link.py --listen 3051 --target 127.0.0.1:3050 --mbit 10 --delay-ms 10 --stats FILE

Python 3 standard library only.
"""
import argparse
import asyncio
import json
import os
import signal
import sys
import time

CHUNK = 16 * 1024
# Bytes a direction holds before it stops reading: a router's queue, and TCP's back pressure
# beyond it.
QUEUE_BYTES = 256 * 1024


class Direction:
    """One way of the link: serialisation at the capped rate, then the propagation delay."""

    def __init__(self, name, bytes_per_second, delay_seconds, counters):
        self.name = name
        self.bytes_per_second = bytes_per_second
        self.delay = delay_seconds
        self.counters = counters
        self.link_free_at = 0.0

    async def pump(self, reader, writer):
        queue = asyncio.Queue(maxsize=max(1, QUEUE_BYTES // CHUNK))
        sender = asyncio.ensure_future(self._deliver(queue, writer))
        try:
            while True:
                data = await reader.read(CHUNK)
                now = time.monotonic()
                if not data:
                    await queue.put((now, b""))
                    break
                self.counters[self.name] += len(data)
                start = max(now, self.link_free_at)
                if self.bytes_per_second > 0:
                    start += len(data) / self.bytes_per_second
                self.link_free_at = start
                await queue.put((start + self.delay, data))
        except (ConnectionError, OSError):
            await queue.put((time.monotonic(), b""))
        await sender

    async def _deliver(self, queue, writer):
        try:
            while True:
                due, data = await queue.get()
                wait = due - time.monotonic()
                if wait > 0:
                    await asyncio.sleep(wait)
                if not data:
                    if writer.can_write_eof():
                        writer.write_eof()
                    return
                writer.write(data)
                await writer.drain()
        except (ConnectionError, OSError):
            return


class Link:
    def __init__(self, args):
        self.target_host, port = args.target.rsplit(":", 1)
        self.target_port = int(port)
        rate = args.mbit * 1_000_000 / 8
        self.up_rate = rate if args.up_mbit is None else args.up_mbit * 1_000_000 / 8
        self.down_rate = rate
        self.delay = args.delay_ms / 1000.0
        self.stats_path = args.stats
        self.counters = {"toServer": 0, "fromServer": 0, "connections": 0}

    def write_stats(self):
        if not self.stats_path:
            return
        temporary = self.stats_path + ".tmp"
        with open(temporary, "w", encoding="utf-8") as out:
            json.dump(self.counters, out)
        os.replace(temporary, self.stats_path)

    async def serve_client(self, client_reader, client_writer):
        self.counters["connections"] += 1
        try:
            server_reader, server_writer = await asyncio.open_connection(self.target_host, self.target_port)
        except OSError as error:
            print(f"shaped_link: cannot reach {self.target_host}:{self.target_port}: {error}", file=sys.stderr)
            client_writer.close()
            return
        up = Direction("toServer", self.up_rate, self.delay, self.counters)
        down = Direction("fromServer", self.down_rate, self.delay, self.counters)
        await asyncio.gather(up.pump(client_reader, server_writer), down.pump(server_reader, client_writer))
        for writer in (client_writer, server_writer):
            writer.close()
        self.write_stats()


async def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--listen", type=int, required=True, help="port on 127.0.0.1")
    parser.add_argument("--target", required=True, help="HOST:PORT of the server")
    parser.add_argument("--mbit", type=float, default=0, help="cap per direction in Mbit/s (0: none)")
    parser.add_argument("--up-mbit", type=float, default=None, help="cap towards the server, if other")
    parser.add_argument("--delay-ms", type=float, default=0, help="one-way delay in milliseconds")
    parser.add_argument("--stats", help="JSON file of the bytes counted each way")
    args = parser.parse_args()

    link = Link(args)
    server = await asyncio.start_server(link.serve_client, "127.0.0.1", args.listen)
    stop = asyncio.Event()
    loop = asyncio.get_running_loop()
    for number in (signal.SIGTERM, signal.SIGINT):
        loop.add_signal_handler(number, stop.set)
    link.write_stats()
    print("ready", flush=True)
    await stop.wait()
    server.close()
    link.write_stats()


if __name__ == "__main__":
    asyncio.run(main())
