#!/usr/bin/python3
"""Runs a command and says what share of the machine's processor time, over
the command's run, the hypervisor took for other guests (the "steal" of
/proc/stat), beside the shares used and idle. On a virtual machine whose
processors are shared, a run of many threads can lose much of its time
this way, and its figures say as much about the host as about the program.

    bench/host_steal.py -- COMMAND [ARGS...]"""

import subprocess
import sys

FIELDS = ("user", "nice", "system", "idle", "iowait", "irq", "softirq", "steal")


def cpu_times():
    with open("/proc/stat") as stat:
        values = stat.readline().split()[1:1 + len(FIELDS)]
    return dict(zip(FIELDS, (int(v) for v in values)))


def main():
    command = sys.argv[1:]
    if command[:1] == ["--"]:
        command = command[1:]
    if not command:
        sys.exit(__doc__)
    before = cpu_times()
    code = subprocess.call(command)
    after = cpu_times()
    spent = {name: after[name] - before[name] for name in FIELDS}
    total = sum(spent.values()) or 1
    used = spent["user"] + spent["nice"] + spent["system"] + spent["irq"] + spent["softirq"]
    print("host steal: %.1f %% of the machine's processor time (used %.1f %%, idle %.1f %%)" %
          (100.0 * spent["steal"] / total, 100.0 * used / total, 100.0 * (spent["idle"] + spent["iowait"]) / total))
    sys.exit(code)


main()
