"""One quorvel-headless process driven line by line, and the checks of a
script that keep going after a failure: shared by the headless session
tests and the scripts that compare other programs with the desktop
program's back end."""
import json
import subprocess
import sys
import threading

FAILURES = []


def check(condition, what):
    if not condition:
        FAILURES.append(what)
        print("FAIL:", what, file=sys.stderr)


class Session:
    """One headless process; send() writes a line, call() and answer_to()
    wait for an answer, collecting the events sent before it. With
    `time_limit` (seconds), a session that hangs is killed: a failure, not a
    test that never ends."""

    def __init__(self, headless, data_dir, time_limit=60):
        self.proc = subprocess.Popen([headless, "--data-dir", data_dir], stdin=subprocess.PIPE,
                                     stdout=subprocess.PIPE, text=True, encoding="utf-8")
        self.events = []
        self.next_id = 0
        self.watchdog = None
        if time_limit is not None:
            self.watchdog = threading.Timer(time_limit, self.proc.kill)
            self.watchdog.start()

    def send(self, message):
        self.proc.stdin.write(json.dumps(message) + "\n")
        self.proc.stdin.flush()

    def send_raw(self, line):
        """Writes one line of bytes as given (it need not be JSON)."""
        self.proc.stdin.flush()
        self.proc.stdin.buffer.write(line + b"\n")
        self.proc.stdin.buffer.flush()

    def call(self, command, args=None):
        self.next_id += 1
        self.send({"id": self.next_id, "command": command, "args": args or {}})
        return self._answer(self.next_id, command)

    def answer_to(self, id_):
        return self._answer(id_, f"the answer to {id_!r}")

    def _answer(self, id_, what):
        while True:
            line = self.proc.stdout.readline()
            if not line:
                raise RuntimeError(f"quorvel-headless ended while waiting for {what}")
            message = json.loads(line)
            if "event" in message:
                self.events.append(message)
            elif message.get("id") == id_:
                return message

    def ok(self, command, args=None):
        message = self.call(command, args)
        check("ok" in message, f"{command} failed: {message.get('error')}")
        return message.get("ok")

    def close(self, timeout=60):
        """Ends the input and waits for the exit status, collecting the events sent until then."""
        self.proc.stdin.close()
        rest = [json.loads(line) for line in self.proc.stdout.read().splitlines() if line.strip()]
        self.events.extend(m for m in rest if "event" in m)
        status = self.proc.wait(timeout=timeout)
        if self.watchdog is not None:
            self.watchdog.cancel()
        return status
