#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Runs the screen reader Orca with its debug file (the only argument) written
line by line. Orca writes that file through a buffer, so without this a test
could read what Orca said only after Orca had ended, and Orca does not always
end cleanly when it is told to."""
import builtins
import runpy
import sys

log = sys.argv[1]
_open = builtins.open


def open_line_by_line(file, mode="r", *args, **kwargs):
    if file == log and "w" in mode:
        return _open(file, mode, buffering=1)
    return _open(file, mode, *args, **kwargs)


builtins.open = open_line_by_line
sys.argv = ["orca", "--debug-file=" + log]
runpy.run_path("/usr/bin/orca", run_name="__main__")
