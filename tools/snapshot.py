#!/usr/bin/python3
"""A picture of the running program, as tools/run --snapshot takes it for the docs.

    tools/snapshot.py --build-dir BUILD [--hold KEYS] FILE.png

Run inside a session of tools/wine-session: starts velmora.exe, answers the start question
with No, saves the client area once both cubes are drawn (with KEYS, X key names such as
"h" or "l t", held down a few frames before the picture), taps Esc and exits with the
program's exit code; 1 with a line when a step fails.
"""

import argparse
import os
import signal
import sys

sys.dont_write_bytecode = True  # nothing left in the source tree
sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))),
                                "tests", "e2e"))
import velmora_e2e  # noqa: E402
from velmora_e2e import (  # noqa: E402
    Failure, Program, RepoRoot, Session, Stopped, StopOnSignals, WindowTitle)

# The whole snapshot's guard; the program starts and draws in a few seconds.
SnapshotLimit = 120
# Frames drawn with the keys down before the picture: enough for the held keys to show.
HeldFrames = 4


def Snapshot(session, path, keys):
    session.Launch(RepoRoot)
    # The first box is the start question.
    session.AnswerBox(session.NextBox()[1], "n")
    program = Program(session, session.FindWindow(WindowTitle))
    picture = program.WaitDrawn()
    if keys:
        for key in keys:
            session.Press(key)
        program.WaitFrames(HeldFrames)
        picture = program.Shot()
        for key in keys:
            session.Release(key)
    picture.save(path)
    print("snapshot: %s" % path, file=sys.stderr)
    session.Tap("Escape")
    return session.WaitExit()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build-dir", default=os.path.join(RepoRoot, "build", "windows"))
    parser.add_argument("--hold", default="")
    parser.add_argument("picture")
    arguments = parser.parse_args()
    StopOnSignals()
    velmora_e2e.TimeLimit = SnapshotLimit
    signal.alarm(SnapshotLimit)
    try:
        with Session(arguments.build_dir, name="snapshot") as session:
            code = Snapshot(session, os.path.abspath(arguments.picture), arguments.hold.split())
        os.remove(session.logPath)
        return code
    except (Failure, Stopped) as failure:
        print("snapshot: FAILED: %s" % failure, file=sys.stderr)
        if velmora_e2e.CaseLog:
            print("the Wine programs' own output is kept in %s" % velmora_e2e.CaseLog,
                  file=sys.stderr)
        return 1
    finally:
        signal.alarm(0)


if __name__ == "__main__":
    sys.exit(main())
