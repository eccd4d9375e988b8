"""A peer run in a process of its own, for what a process fixes when it starts:
qulacs reads OMP_NUM_THREADS once, so the same peer on one thread and on every
core needs two processes. The parent's callable asks the child for one call and
waits for its answer, so the harness times it side by side with the calls it runs
itself; a round trip through the pipe costs tens of microseconds, nothing beside
the loops timed this way.

The child imports a module of this folder and calls one of its functions with
the arguments given (JSON); that function returns the callable to time, called
once per request ("run"). Its result's checksum goes back, so the parent can see
that the child computes what it should."""

import atexit
import json
import os
import subprocess
import sys
from pathlib import Path

HERE = Path(__file__).resolve().parent


class PeerProcess:
    """`module.factory(*arguments)` made in a child with `environment` added to the
    parent's; calling the instance runs the child's callable once and returns the
    sum of its result (a float)."""

    def __init__(self, module, factory, arguments, environment):
        env = {**os.environ, **environment}
        env["PYTHONPATH"] = os.pathsep.join([str(HERE), *filter(None, [env.get("PYTHONPATH")])])
        self.child = subprocess.Popen(
            [sys.executable, str(Path(__file__)), module, factory, json.dumps(arguments)],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True, env=env)
        if self.child.stdout.readline() != "ready\n":
            raise RuntimeError(f"the child for {module}.{factory} did not start")
        atexit.register(self.close)

    def __call__(self):
        self.child.stdin.write("run\n")
        self.child.stdin.flush()
        answer = self.child.stdout.readline()
        if not answer:
            raise RuntimeError("the peer's child process ended")
        return float(answer)

    def close(self):
        if self.child.poll() is None:
            self.child.stdin.close()
            self.child.wait(timeout=30)


def serve(module, factory, arguments):
    call = getattr(__import__(module), factory)(*json.loads(arguments))
    print("ready", flush=True)
    for line in sys.stdin:
        if line.strip() == "run":
            print(repr(float(sum(call()))), flush=True)


if __name__ == "__main__":
    serve(*sys.argv[1:4])
