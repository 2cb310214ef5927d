#!/usr/bin/env python3
"""End-to-end cases: real bootstrap exes with packages built here, run under Wine.

Each case builds a package (or a damaged one), embeds it as RT_RCDATA 101 into a copy of the
stub, runs it through the watcher (which reads and dismisses every message box) with a temporary
directory of its own, and then checks the exit code, the boxes, the log's exact bytes and what
is left on disk.

  e2e.py --list                 names of all cases, one per line
  e2e.py [tools...] --case NAME run one case (exit 0 when it passes)
"""

import argparse
import hashlib
import os
import re
import shutil
import struct
import subprocess
import sys
import time
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

from foreign_archives import WRITERS as FOREIGN_WRITERS  # noqa: E402
from package_builder import (  # noqa: E402
    DIRECTORY, FILE, HARDLINK, SYMLINK, TarEntry, build_package, build_tar, chunk_index, chunked_stream, fnv1a64,
    long_link_entry, long_name_entry, lzma2_package, lzma2_pieces, pax_entry, raw_package, tar_header)



def _built_in_texts():
    """The built-in texts, read from their one home, texts/user_texts.h."""
    with open(os.path.join(HERE, "..", "..", "texts", "user_texts.h"), encoding="utf-8") as f:
        return dict(re.findall(r'inline constexpr char16_t (kDefault\w+)\[\] = u"([^"]*)";', f.read()))


BUILT_IN = _built_in_texts()
CAPTION = BUILT_IN["kDefaultCaption"]
UNPACK_FAILED = BUILT_IN["kDefaultUnpackFailure"]
LAUNCH_FAILED = BUILT_IN["kDefaultLaunchFailure"]
RUNTIME = "QuillmarInstaller_Runtime"
INSTALLER = "QuillmarInstaller.exe"

LOG_START = "[boot] Quillmar single-file bootstrap start"
LOG_MISSING = "[error] package resource missing"
LOG_BAD_HEADER = "[error] bad package header"
LOG_LOADED = "[boot] package loaded"
LOG_INFLATE_FAILED = "[error] inflate failed"
LOG_UNSUPPORTED = "[error] unsupported package format"
LOG_INFLATE_OK = "[boot] inflate ok"
LOG_TAR_FAILED = "[error] tar extract failed"
LOG_EXTRACT_OK = "[boot] extract ok"
LOG_LAUNCHED = "[boot] core launched"
LOG_EXITED = "[boot] core exited"

FULL_RUN = [LOG_START, LOG_LOADED, LOG_INFLATE_OK, LOG_EXTRACT_OK, LOG_LAUNCHED, LOG_EXITED]


def unpack_failure_box():
    return {"owner": "0", "caption": CAPTION, "text": UNPACK_FAILED, "icon": "error"}


def launch_failed_line(code):
    return "[error] launch failed (error %d)" % code


def launch_failure_box(code):
    return {"owner": "0", "caption": CAPTION, "text": LAUNCH_FAILED.replace("{code}", str(code)), "icon": "error"}


class Rig:
    """Paths of the tools and of the case's own directory, and the ways to run Windows programs."""

    def __init__(self, args, case):
        self.args = args
        self.case = case
        self.work = os.path.join(args.build, "e2e", case)
        shutil.rmtree(self.work, ignore_errors=True)
        os.makedirs(self.work)
        self.temp = os.path.join(self.work, "tmp")
        os.makedirs(self.temp)
        self.env = dict(os.environ)
        env_file = os.path.join(args.wine_dir, "env")
        if not os.path.exists(env_file):
            subprocess.run([os.path.join(HERE, "..", "wine", "wine-prefix"), "setup", args.wine_dir], check=True)
        with open(env_file) as f:
            for line in f:
                key, _, value = line.strip().partition("=")
                self.env[key] = value
        self.env["WINEDEBUG"] = "-all"
        self.env["WINEDLLOVERRIDES"] = "mscoree,mshtml="
        self.wine = self.env["WINE"]

    def path(self, *parts):
        return os.path.join(self.work, *parts)

    @staticmethod
    def windows_path(path):
        return "Z:" + os.path.abspath(path).replace("/", "\\")

    def run_windows(self, *argv, timeout=300):
        return subprocess.run([self.wine, *argv], env=self.env, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                              timeout=timeout)

    def make_exe(self, package, name="bootstrap.exe", stub=None):
        """A copy of `stub` (the bootstrap's by default) carrying `package` (bytes) as RT_RCDATA
        101; None: the plain stub."""
        exe = self.path(name)
        stub = stub or self.args.stub
        if package is None:
            shutil.copyfile(stub, exe)
            return exe
        package_file = self.path("package.bin")
        with open(package_file, "wb") as f:
            f.write(package)
        for attempt in (1, 2):
            done = self.run_windows(self.args.embed, self.windows_path(stub), self.windows_path(package_file),
                                    self.windows_path(exe))
            if done.returncode == 0:
                return exe
            # Every failure of the embedder says what failed, after it made the output: an end
            # with no word and no output is a start that Wine did not complete.
            never_started = not done.stdout and not done.stderr and not os.path.exists(exe)
            if attempt == 2 or not never_started:
                raise AssertionError("embedding failed (%d): %s" % (done.returncode, done.stderr.decode(errors="replace")))
            self.note_retry("the package embedder ended with code %d before doing anything" % done.returncode)
        return exe

    def note_retry(self, why):
        """A Windows program that Wine did not start gets one more start; the test command lists it."""
        line = "RETRIED e2e.%s: %s" % (self.case, why)
        print(line)
        with open(os.path.join(self.args.wine_dir, "retried.log"), "a", encoding="utf-8") as f:
            f.write(line + "\n")

    def start_bootstrap(self, exe, tail="", extra_env=None, tag="", timeout_ms=240000, close_splash=False,
                        temp=None, kill_when=None, cwd=None):
        """Starts `exe` through the watcher; returns the watcher process and its report file."""
        report = self.path("report%s.txt" % tag)
        win_temp = (temp if temp is not None else self.windows_path(self.temp)) + "\\"
        cmdline = '"%s"' % self.windows_path(exe) + ((" " + tail) if tail else "")
        lines = [
            "exe=" + self.windows_path(exe),
            "cmdline=" + cmdline,
            "report=" + self.windows_path(report),
            "timeout_ms=%d" % timeout_ms,
            "env=TMP=" + win_temp,
            "env=TEMP=" + win_temp,
            "watch_dir=" + win_temp + RUNTIME,
        ]
        if close_splash:
            lines.append("close_splash=1")
            lines.append("log=" + win_temp + "quillmar_bootstrap.log")
        if kill_when:
            lines.append("kill_when=" + self.windows_path(kill_when))
        if cwd:
            lines.append("cwd=" + cwd)
        for key, value in (extra_env or {}).items():
            lines.append("env=%s=%s" % (key, value))
        job = self.path("job%s.txt" % tag)
        with open(job, "w", encoding="utf-8", newline="\n") as f:
            f.write("\n".join(lines) + "\n")
        # The output goes to a file when the bootstrap is to be killed: Wine hands the Unix ends of
        # a pipe on to the installer, which outlives the watcher, and a pipe would stay open with it.
        def start():
            if os.path.exists(report):
                os.remove(report)  # an earlier run's: a report now is this run's own
            output = open(self.path("watcher%s.out" % tag), "wb") if kill_when else subprocess.PIPE
            return subprocess.Popen([self.wine, self.args.watcher, self.windows_path(job)], env=self.env,
                                    stdout=output, stderr=output)
        return start(), report, timeout_ms, start

    def finish_bootstrap(self, started):
        """Waits for a started watcher; returns the parsed report."""
        watcher, report, timeout_ms, start = started
        for attempt in (1, 2):
            output, errors = watcher.communicate(timeout=timeout_ms / 1000 + 60)
            errors = errors or b""
            if watcher.returncode == 0:
                break
            # The watcher makes its report before anything else, the bootstrap's start included:
            # without one, Wine did not start the watcher; with only "start_failed" in it, Wine
            # did not start the bootstrap (seen once in a whole suite on a fresh machine). Either
            # gets one more start, named in the summary; a program that cannot start fails twice.
            made = open(report, "rb").read().decode(errors="replace").strip() if os.path.exists(report) else ""
            not_started = not os.path.exists(report) or (watcher.returncode == 102 and made.startswith("start_failed"))
            if attempt == 2 or not not_started or output or errors:
                raise AssertionError("watcher failed (%d): %s%s" % (watcher.returncode, errors.decode(errors="replace"),
                                                                     "; its report: " + made if made else ""))
            self.note_retry("the watcher ended with code %d before the bootstrap ran%s"
                            % (watcher.returncode, " (" + made + ")" if made else ""))
            watcher = start()
        return parse_report(report)

    def run_bootstrap(self, exe, **options):
        """Runs `exe` through the watcher; returns the parsed report."""
        return self.finish_bootstrap(self.start_bootstrap(exe, **options))

    def log_bytes(self):
        log = os.path.join(self.temp, "quillmar_bootstrap.log")
        if not os.path.isfile(log):
            return None
        with open(log, "rb") as f:
            return f.read()

    def leftovers(self, allowed=("quillmar_bootstrap.log",)):
        return sorted(name for name in os.listdir(self.temp) if name not in allowed)

    def logs(self):
        """Every boot log in the temporary directory: the common one and those of process ids."""
        return sorted(name for name in os.listdir(self.temp) if name == "quillmar_bootstrap.log" or
                      (name.startswith("quillmar_bootstrap_") and name.endswith(".log") and
                       name[len("quillmar_bootstrap_"):-len(".log")].isdigit()))


def parse_report(path):
    report = {"boxes": [], "splash_seen": False, "box_while_splash": False, "exit": None, "box_dir_present": [],
              "close_during_unpack": None, "splash_outlived_unpack": None, "killed": False}
    with open(path, encoding="utf-8") as f:
        for line in f.read().splitlines():
            if line == "splash_seen":
                report["splash_seen"] = True
            elif line == "box_while_splash":
                report["box_while_splash"] = True
            elif line == "killed":
                report["killed"] = True
            elif line.startswith("close_during_unpack "):
                report["close_during_unpack"] = line.split()[1] == "1"
            elif line.startswith("splash_outlived_unpack "):
                report["splash_outlived_unpack"] = line.split()[1] == "1"
            elif line.startswith("box_dir_present "):
                report["box_dir_present"].append(line.split()[1] == "1")
            elif line.startswith("box "):
                fields = {}
                rest = line[4:]
                # owner=... caption=... text=... icon=... (caption and text may hold blanks)
                for key in ("icon", "text", "caption", "owner"):
                    marker = key + "="
                    at = rest.rfind(" " + marker) if key != "owner" else rest.find(marker)
                    fields[key] = rest[at + len(marker) + (1 if key != "owner" else 0):]
                    rest = rest[:at]
                report["boxes"].append(fields)
            elif line.startswith("exit "):
                report["exit"] = int(line.split()[1])
            elif line == "timeout":
                report["exit"] = "timeout"
            elif line.startswith("start_failed"):
                raise AssertionError("the watcher could not start the bootstrap: " + line)
    return report


def wait_for_windows_process_end(program, timeout=60):
    """Waits until no process runs `program` (a Windows path: Wine shows a process's Windows
    command line as its own); False when one still does after `timeout` seconds."""
    wanted = program.lower().encode("utf-8")
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        running = False
        for pid in os.listdir("/proc"):
            if not pid.isdigit():
                continue
            try:
                with open("/proc/%s/cmdline" % pid, "rb") as f:
                    running = wanted in f.read().lower()
            except OSError:
                continue
            if running:
                break
        if not running:
            return True
        time.sleep(0.02)
    return False


def log_of(*lines):
    return "".join(line + "\r\n" for line in lines).encode("ascii")


class Skip(Exception):
    """The case cannot run on this machine (reported to ctest as skipped)."""


def expect(condition, message):
    if not condition:
        raise AssertionError(message)


def expect_equal(actual, expected, what):
    if actual != expected:
        raise AssertionError("%s:\n  expected %r\n  actual   %r" % (what, expected, actual))


def check_failure_run(rig, report, log_lines):
    """An unpack failure: one error box, exit code 1, the log as given, no runtime tree."""
    expect_equal(report["exit"], 1, "exit code")
    expect_equal(report["boxes"], [unpack_failure_box()], "message boxes")
    expect(not report["box_while_splash"], "a box appeared while the splash still existed")
    expect_equal(rig.log_bytes(), log_of(*log_lines), "boot log")
    expect_equal(rig.leftovers(), [], "left in the temporary directory")


def installer_runtime(extra=None):
    """Entries of a runtime tree whose installer is the test installer."""
    with open(ARGS.installer, "rb") as f:
        installer = f.read()
    entries = [TarEntry(INSTALLER, FILE, installer)]
    return entries + list(extra or [])


def read_installer_record(path):
    record = {"files": {}}
    with open(path, "rb") as f:
        for raw in f.read().split(b"\n"):
            line = raw.decode("utf-8")
            if line.startswith("cmdline "):
                record["cmdline"] = line[len("cmdline "):]
            elif line.startswith("cwd "):
                record["cwd"] = line[len("cwd "):]
            elif line.startswith("splash "):
                record["splash"] = line.split()[1] == "1"
            elif line.startswith("access "):
                record["access"] = line[len("access "):]
            elif line.startswith("parent_access "):
                record["parent_access"] = line[len("parent_access "):]
            elif line.startswith("env "):
                name, _, value = line[len("env "):].partition(" ")
                record.setdefault("env", {})[name] = value
            elif line.startswith("renamed "):
                record["renamed"] = line.split()[1] == "1"
            elif line.startswith("peers_started "):
                record["peers_started"] = line.split()[1] == "1"
            elif line.startswith("file "):
                name, size, digest = line[len("file "):].rsplit(" ", 2)
                record["files"][name] = (int(size), int(digest))
    return record


def expected_files(entries):
    files = {}
    for entry in entries:
        if entry.kind == FILE:
            files[entry.name.lstrip("./").replace("\\", "/")] = (len(entry.data), fnv1a64(entry.data))
    return files


def run_full(rig, entries, tail="", exit_code=0, extra_env=None, level=9, package=None):
    """Packs `entries`, runs the bootstrap with the test installer, and returns report and record."""
    record_file = rig.path("installer-record.txt")
    env = {"QUILLMAR_TEST_REPORT": rig.windows_path(record_file), "QUILLMAR_TEST_EXIT_CODE": str(exit_code)}
    env.update(extra_env or {})
    exe = rig.make_exe(package if package is not None else build_package(build_tar(entries), level=level))
    report = rig.run_bootstrap(exe, tail=tail, extra_env=env)
    record = read_installer_record(record_file) if os.path.exists(record_file) else None
    return report, record


def check_full_run(rig, report, record, entries, exit_code=0, runtime_name=RUNTIME):
    expect_equal(report["exit"], exit_code, "exit code")
    expect_equal(report["boxes"], [], "message boxes")
    expect(record is not None, "the installer did not run")
    expect(not record["splash"], "the splash still existed when the installer started")
    expect_equal(record["files"], expected_files(entries), "files the installer saw")
    expect_equal(rig.log_bytes(), log_of(*FULL_RUN), "boot log")
    expect_equal(rig.leftovers(), [], "left in the temporary directory")
    expected_cwd = (os.path.abspath(rig.temp) + "/" + runtime_name)
    expect_equal(record["cwd"].replace("\\", "/").split(":", 1)[-1], expected_cwd, "installer's current directory")


# ---------------------------------------------------------------------------------------------
# Cases. Each takes the rig and raises AssertionError on a failed check.

def case_no_package(rig):
    check_failure_run(rig, rig.run_bootstrap(rig.make_exe(None)), [LOG_START, LOG_MISSING])


def case_resource_shorter_than_header(rig):
    exe = rig.make_exe(b"QMBK" + b"\x00" * 11)
    check_failure_run(rig, rig.run_bootstrap(exe), [LOG_START, LOG_BAD_HEADER])


def case_magic_in_other_order(rig):
    exe = rig.make_exe(b"KBMQ" + struct.pack("<III", 6, 0, 0) + b"\x78\x9c\x03\x00\x00\x00\x00\x01")
    check_failure_run(rig, rig.run_bootstrap(exe), [LOG_START, LOG_BAD_HEADER])


def case_compressed_length_below_six(rig):
    exe = rig.make_exe(raw_package(b"\x78\x9c\x03\x00\x00\x00\x00\x01", compressed_length=5, raw_length=0))
    check_failure_run(rig, rig.run_bootstrap(exe), [LOG_START, LOG_LOADED, LOG_INFLATE_FAILED])


def case_compressed_length_beyond_resource(rig):
    stream = zlib.compress(build_tar(installer_runtime()), 9)
    raw = build_tar(installer_runtime())
    exe = rig.make_exe(raw_package(stream, compressed_length=len(stream) + 4096, raw_length=len(raw)))
    check_failure_run(rig, rig.run_bootstrap(exe), [LOG_START, LOG_LOADED, LOG_INFLATE_FAILED])


def case_damaged_deflate_stream(rig):
    raw = build_tar(installer_runtime())
    stream = bytearray(zlib.compress(raw, 6))
    stream[2] |= 0x06  # BTYPE 3 in the first block header
    exe = rig.make_exe(raw_package(bytes(stream), raw_length=len(raw)))
    check_failure_run(rig, rig.run_bootstrap(exe), [LOG_START, LOG_LOADED, LOG_INFLATE_FAILED])


def case_wrong_raw_length(rig):
    raw = build_tar(installer_runtime())
    for raw_length in (len(raw) - 1, len(raw) + 1):
        exe = rig.make_exe(raw_package(zlib.compress(raw, 6), raw_length=raw_length))
        check_failure_run(rig, rig.run_bootstrap(exe), [LOG_START, LOG_LOADED, LOG_INFLATE_FAILED])


def case_log_from_earlier_run_replaced(rig):
    with open(os.path.join(rig.temp, "quillmar_bootstrap.log"), "wb") as f:
        f.write(log_of(*FULL_RUN))  # an earlier run's log, longer than the new one
    check_failure_run(rig, rig.run_bootstrap(rig.make_exe(None)), [LOG_START, LOG_MISSING])


def case_stale_per_run_logs_removed(rig):
    # Per-run logs of earlier runs go with a later run; a file at such a name that is no
    # earlier log, and names of another form, stay as they were.
    planted = {"quillmar_bootstrap_4242.log": log_of(*FULL_RUN), "quillmar_bootstrap_17.log": b"",
               "quillmar_bootstrap_55.log": b"my notes\n", "quillmar_bootstrap_12x.log": log_of(*FULL_RUN)}
    for name, content in planted.items():
        with open(os.path.join(rig.temp, name), "wb") as f:
            f.write(content)
    report = rig.run_bootstrap(rig.make_exe(None))
    expect_equal(report["exit"], 1, "exit code")
    expect_equal(rig.log_bytes(), log_of(LOG_START, LOG_MISSING), "boot log")
    expect_equal(rig.leftovers(), ["quillmar_bootstrap_12x.log", "quillmar_bootstrap_55.log"],
                 "left in the temporary directory")
    with open(os.path.join(rig.temp, "quillmar_bootstrap_55.log"), "rb") as f:
        expect_equal(f.read(), b"my notes\n", "the user's file")


def _zlib_level_case(level):
    def run(rig):
        entries = installer_runtime([TarEntry("data/text.txt", FILE, b"quillmar runtime data\n" * 5000),
                                     TarEntry("data/binary.bin", FILE, bytes((i * 131 + (i >> 7)) & 0xFF
                                                                            for i in range(200000)))])
        report, record = run_full(rig, entries, level=level)
        check_full_run(rig, report, record, entries)
    return run


def case_runtime_tree_extracts_exactly(rig):
    big = bytes((i * 7 + (i >> 9)) & 0xFF for i in range(5 * 1024 * 1024 // 2))  # 2.5 MiB
    entries = installer_runtime([
        TarEntry("lib/", DIRECTORY),
        TarEntry("lib/core.dll", FILE, b"MZ" + bytes(range(256)) * 40),
        TarEntry("nested/without/entries/deep.txt", FILE, b"parents are made on the way\n"),
        TarEntry("empty.txt", FILE, b""),
        TarEntry("big.bin", FILE, big),
        TarEntry("资源/说明.txt", FILE, "中文内容\n".encode("utf-8")),
        TarEntry("link-to-core", SYMLINK, b"", link="lib/core.dll"),
        TarEntry("after-link.txt", FILE, b"read at the right place\n"),
    ])
    report, record = run_full(rig, entries)
    check_full_run(rig, report, record, entries)


def case_hard_links_unpack_as_copies(rig):
    # Each link is written as a copy of the earlier file it names, under its own name (a long
    # target through a pax linkpath and a GNU long link); a link after a file of its name
    # replaces it, and a later file replaces a link.
    big = bytes((i * 13 + (i >> 11)) & 0xFF for i in range(3 * 1024 * 1024 // 2))  # 1.5 MiB, two write requests
    long_target = "长目录/" + "l" * 120 + ".bin"
    entries = installer_runtime([
        TarEntry("lib/core.dll", FILE, big),
        pax_entry(path=long_target), TarEntry("shortened", FILE, b"long-named\n"),
        TarEntry("bin/core.dll", HARDLINK, link="lib/core.dll"),
        pax_entry(linkpath=long_target), TarEntry("pax-link.bin", HARDLINK, link="wrong"),
        long_link_entry(long_target), TarEntry("gnu-link.bin", HARDLINK, link="wrong"),
        TarEntry("replaced.txt", FILE, b"old\n"), TarEntry("replaced.txt", HARDLINK, link="lib/core.dll"),
        TarEntry("later.txt", HARDLINK, link="lib/core.dll"), TarEntry("later.txt", FILE, b"file wins\n"),
    ])
    report, record = run_full(rig, entries)
    expect_equal(report["exit"], 0, "exit code")
    expect(record is not None, "the installer did not run")
    with open(ARGS.installer, "rb") as f:
        installer = f.read()
    copy = (len(big), fnv1a64(big))
    expect_equal(record["files"], {
        INSTALLER: (len(installer), fnv1a64(installer)), "lib/core.dll": copy, "bin/core.dll": copy,
        long_target: (11, fnv1a64(b"long-named\n")), "pax-link.bin": (11, fnv1a64(b"long-named\n")),
        "gnu-link.bin": (11, fnv1a64(b"long-named\n")), "replaced.txt": copy,
        "later.txt": (10, fnv1a64(b"file wins\n"))}, "files the installer saw")
    expect_equal(rig.log_bytes(), log_of(*FULL_RUN), "boot log")
    expect_equal(rig.leftovers(), [], "left in the temporary directory")


def case_hard_link_to_nothing_earlier_refused(rig):
    for label, link in (("later", "after.txt"), ("itself", "link.txt"), ("directory", "lib"), ("outside", "../x"),
                        ("nothing", "")):
        for entry in os.listdir(rig.temp):
            full = os.path.join(rig.temp, entry)
            shutil.rmtree(full) if os.path.isdir(full) else os.remove(full)
        entries = installer_runtime([TarEntry("lib/", DIRECTORY), TarEntry("before.txt", FILE, b"ok\n"),
                                     TarEntry("link.txt", HARDLINK, link=link), TarEntry("after.txt", FILE, b"after\n")])
        try:
            check_failure_run(rig, rig.run_bootstrap(rig.make_exe(build_package(build_tar(entries)))),
                              [LOG_START, LOG_LOADED, LOG_INFLATE_OK, LOG_TAR_FAILED])
        except AssertionError as failure:
            raise AssertionError("link to %s: %s" % (label, failure))


def case_packer_stores_identical_files_once(rig):
    # The packer's own setup of a tree with copies (a big file three times, one under a name that
    # only a pax record holds): stored once, unpacked as files of their own.
    big = bytes((i * 7 + (i >> 9)) & 0xFF for i in range(2 * 1024 * 1024))
    tree = rig.path("tree")
    names = ["data/big.bin", "copies/big.bin", "深" * 40 + "/big copy.bin"]
    for name in names:
        os.makedirs(os.path.dirname(os.path.join(tree, name)), exist_ok=True)
        with open(os.path.join(tree, name), "wb") as f:
            f.write(big)
    exe = pack_setup(rig, [])
    expect(os.path.getsize(exe) < len(big) + 512 * 1024, "the copies were stored once")
    record_file = rig.path("installer-record.txt")
    report = rig.run_bootstrap(exe, extra_env={"QUILLMAR_TEST_REPORT": rig.windows_path(record_file)})
    expect_equal(report["exit"], 0, "exit code")
    record = read_installer_record(record_file)
    for name in names:
        expect_equal(record["files"].get(name), (len(big), fnv1a64(big)), name)
    expect_equal(rig.leftovers(), [], "left in the temporary directory")


def _chunked_case(change, accepted):
    """A package in chunks with their index, changed by `change(stream, starts)` (which returns the
    stream and the index bytes); `accepted`: the run goes through, else it stops at the inflate."""
    def run(rig):
        big = bytes((i * 7 + (i >> 9)) & 0xFF for i in range(5 * 1024 * 1024 // 2))  # 2.5 MiB: three chunks or more
        entries = installer_runtime([TarEntry("big.bin", FILE, big), TarEntry("lib/after.txt", FILE, b"after\n")])
        tar = build_tar(entries)
        stream, starts = chunked_stream(tar)
        expect(len(starts) >= 2, "fewer than three chunks")
        stream, index = change(bytearray(stream), starts)
        package = raw_package(bytes(stream), raw_length=len(tar)) + index
        if accepted:
            report, record = run_full(rig, entries, package=package)
            check_full_run(rig, report, record, entries)
        else:
            check_failure_run(rig, rig.run_bootstrap(rig.make_exe(package)), [LOG_START, LOG_LOADED, LOG_INFLATE_FAILED])
    return run


def _damage_chunk_block(stream, starts):
    stream[2 + starts[1]] |= 0x06  # BTYPE 3 in the last chunk's first block header
    return stream, chunk_index(starts)


def _damage_adler(stream, starts):
    stream[-1] ^= 0x01
    return stream, chunk_index(starts)


# The index only says where the threads may begin: one that does not hold leaves the verdict to
# one decode of the whole stream, and damage is refused whichever way it is decoded.
CHUNKED_CASES = {
    "intact": (lambda stream, starts: (stream, chunk_index(starts)), True),
    "boundary_one_byte_early": (lambda stream, starts: (stream, chunk_index([starts[0] - 1, starts[1]])), True),
    "chunk_size_doubled": (lambda stream, starts: (stream, chunk_index(starts, chunk=2 << 20)), True),
    "index_cut_short": (lambda stream, starts: (stream, chunk_index(starts)[:-2]), True),
    "damaged_chunk": (_damage_chunk_block, False),
    "damaged_checksum": (_damage_adler, False),
}


def _lzma2_case(change, log=None):
    """A package of the second form in pieces with their index, changed by `change(tar, data,
    starts)` (which returns the package); `log`: the failure's lines, or None when it goes through."""
    def run(rig):
        big = bytes((i * 7 + (i >> 9)) & 0xFF for i in range(5 * 1024 * 1024 // 2))  # 2.5 MiB: many pieces
        entries = installer_runtime([TarEntry("big.bin", FILE, big), TarEntry("lib/after.txt", FILE, b"after\n")])
        tar = build_tar(entries)
        data, starts = lzma2_pieces(tar)
        expect(len(starts) >= 2, "fewer than three pieces")
        package = change(tar, data, starts)
        if log is None:
            report, record = run_full(rig, entries, package=package)
            check_full_run(rig, report, record, entries)
        else:
            check_failure_run(rig, rig.run_bootstrap(rig.make_exe(package)), log)
    return run


def _damage_lzma2_piece(tar, data, starts):
    data = bytearray(data)
    data[starts[1] + 30] ^= 0x40
    return lzma2_package(tar, bytes(data), starts)


# As with DEFLATE, the index only says where the threads may begin; a format this bootstrap
# does not read is refused before anything is decoded.
LZMA2_CASES = {
    "intact": (lambda tar, data, starts: lzma2_package(tar, data, starts), None),
    "boundary_one_byte_late": (lambda tar, data, starts: lzma2_package(tar, data, [starts[0] + 1] + starts[1:]), None),
    "no_index": (lambda tar, data, starts: lzma2_package(tar, data, []), None),
    "damaged_piece": (_damage_lzma2_piece, [LOG_START, LOG_LOADED, LOG_INFLATE_FAILED]),
    "checksum_wrong": (lambda tar, data, starts: lzma2_package(tar, data, starts, adler=zlib.adler32(tar) ^ 1),
                       [LOG_START, LOG_LOADED, LOG_INFLATE_FAILED]),
    "format_version_unknown": (lambda tar, data, starts: lzma2_package(tar, data, starts, version=2),
                               [LOG_START, LOG_UNSUPPORTED]),
    "codec_unknown": (lambda tar, data, starts: lzma2_package(tar, data, starts, codec=9), [LOG_START, LOG_UNSUPPORTED]),
}


def case_stale_tree_removed_first(rig):
    stale = os.path.join(rig.temp, RUNTIME, "old", "leftover.txt")
    os.makedirs(os.path.dirname(stale))
    with open(stale, "w") as f:
        f.write("from an earlier run")
    entries = installer_runtime([TarEntry("new.txt", FILE, b"new\n")])
    report, record = run_full(rig, entries)
    check_full_run(rig, report, record, entries)


def case_runtime_name_taken_by_file(rig):
    blocker = os.path.join(rig.temp, RUNTIME)
    with open(blocker, "w") as f:
        f.write("a file where the directory would go")
    entries = installer_runtime()
    report, record = run_full(rig, entries)
    expect(record is not None, "the installer did not run")
    cwd = record["cwd"].replace("\\", "/")
    name = cwd.rsplit("/", 1)[-1]
    expect(name.startswith(RUNTIME + "_") and name[len(RUNTIME) + 1:].isdigit(),
           "runtime directory %r does not carry the process id" % name)
    expect_equal(report["exit"], 0, "exit code")
    expect_equal(rig.leftovers(), [RUNTIME], "left in the temporary directory (only the blocking file)")


def case_lock_touches_no_file(rig):
    # A link planted where a lock file would go, to a file outside, and a user's file at the
    # process-id variant of that name: the lock is no file, so both stay exactly as they were.
    victim = rig.path("victim.txt")
    with open(victim, "w") as f:
        f.write("precious")
    os.symlink(victim, os.path.join(rig.temp, RUNTIME + ".lock"))
    with open(os.path.join(rig.temp, RUNTIME + "_4242.lock"), "w") as f:
        f.write("the user's own")
    entries = installer_runtime()
    report, record = run_full(rig, entries)
    allowed = ("quillmar_bootstrap.log", RUNTIME + ".lock", RUNTIME + "_4242.lock")
    expect_equal(report["exit"], 0, "exit code")
    expect_equal(rig.log_bytes(), log_of(*FULL_RUN), "boot log")
    expect_equal(rig.leftovers(allowed=allowed), [], "left in the temporary directory")
    expect(os.path.islink(os.path.join(rig.temp, RUNTIME + ".lock")), "the planted link is gone")
    with open(victim) as f:
        expect_equal(f.read(), "precious", "the link's target")
    with open(os.path.join(rig.temp, RUNTIME + "_4242.lock")) as f:
        expect_equal(f.read(), "the user's own", "the user's file")


def case_log_never_written_through_a_link(rig):
    # Wine shows a Unix link as the file it leads to, so here the link looks like someone else's
    # file: it is not an earlier log, so it is neither emptied nor written, and the run goes on
    # without a log. (That a real link is never followed is proven on the host.)
    for label, content in (("link", None), ("user's file", b"my own notes\r\n")):
        for entry in os.listdir(rig.temp):
            os.remove(os.path.join(rig.temp, entry))
        victim = rig.path("victim.txt")
        with open(victim, "wb") as f:
            f.write(b"someone's file, not a log\r\n")
        log = os.path.join(rig.temp, "quillmar_bootstrap.log")
        if content is None:
            os.symlink(victim, log)
        else:
            with open(log, "wb") as f:
                f.write(content)
        entries = installer_runtime()
        report, record = run_full(rig, entries, exit_code=4)
        try:
            expect_equal(report["exit"], 4, "exit code")
            expect(record is not None, "the installer did not run")
            with open(victim, "rb") as f:
                expect_equal(f.read(), b"someone's file, not a log\r\n", "the victim")
            if content is not None:
                with open(log, "rb") as f:
                    expect_equal(f.read(), content, "the user's file")
            expect_equal(rig.logs(), ["quillmar_bootstrap.log"], "logs")
            expect_equal(rig.leftovers(), [], "left in the temporary directory")
        except AssertionError as failure:
            raise AssertionError("%s: %s" % (label, failure))


def case_killed_bootstrap_leaves_the_running_installer_its_tree(rig):
    # The first bootstrap is killed with TerminateProcess while its installer runs. The installer
    # holds the tree's lock, so the second run takes its own name and leaves the first tree
    # whole; once that installer has ended, a third run removes the stale tree. The installer
    # leaves its tree as current directory, which would otherwise keep the tree's top in use.
    first_entries = installer_runtime([TarEntry("first/data.txt", FILE, b"the first run's\n")])
    first_record = rig.path("record-first.txt")
    done = rig.path("first-done")
    release = rig.path("first-release")
    first = rig.make_exe(build_package(build_tar(first_entries)), name="bootstrap-first.exe")
    killed = rig.run_bootstrap(first, tag="-first", kill_when=first_record, extra_env={
        "QUILLMAR_TEST_REPORT": rig.windows_path(first_record), "QUILLMAR_TEST_WAIT_FOR": rig.windows_path(release),
        "QUILLMAR_TEST_DONE": rig.windows_path(done), "QUILLMAR_TEST_CHDIR": rig.windows_path(rig.work)})
    expect(killed["killed"], "the first bootstrap was not killed")
    expect(not os.path.exists(done), "the first installer ended too soon for the test")

    second_entries = installer_runtime([TarEntry("second.txt", FILE, b"the second run's\n")])
    report, record = run_full(rig, second_entries, exit_code=7)
    expect_equal(report["exit"], 7, "second run's exit code")
    expect(record is not None, "the second installer did not run")
    name = record["cwd"].replace("\\", "/").rsplit("/", 1)[-1]
    expect(name.startswith(RUNTIME + "_") and name[len(RUNTIME) + 1:].isdigit(),
           "the second run used %r, not a name of its own" % name)
    expect_equal(record["files"], expected_files(second_entries), "files the second installer saw")
    with open(os.path.join(rig.temp, RUNTIME, "first", "data.txt"), "rb") as f:
        expect_equal(f.read(), b"the first run's\n", "the running installer's file")
    expect(os.path.isfile(os.path.join(rig.temp, RUNTIME, INSTALLER)), "the running installer's program is gone")
    expect(not os.path.exists(done), "the first installer ended before the second run was checked")
    # The installer inherited the lock and nothing else: the killed bootstrap's log went with it,
    # so the second run took the common log over.
    expect_equal(rig.logs(), ["quillmar_bootstrap.log"], "logs after the second run")
    expect_equal(rig.log_bytes(), log_of(*FULL_RUN), "the second run's log")

    with open(release, "w"):
        pass
    for _ in range(600):
        if os.path.exists(done):
            break
        time.sleep(0.05)
    expect(os.path.exists(done), "the first installer never ended")
    # The lock goes with the installer's process, a moment after its last file: wait for the end
    # of the process itself.
    expect(wait_for_windows_process_end(rig.windows_path(os.path.join(rig.temp, RUNTIME, INSTALLER))),
           "the first installer's process never ended")
    for entry in os.listdir(rig.temp):
        if entry != RUNTIME:
            full = os.path.join(rig.temp, entry)
            shutil.rmtree(full) if os.path.isdir(full) else os.remove(full)
    entries = installer_runtime()
    report, record = run_full(rig, entries)
    check_full_run(rig, report, record, entries)


def case_stale_trees_removed(rig):
    # Trees left by runs that ended long ago: one under the base name with a read-only file deep
    # inside, and two under process-id names (one read-only too). All go; names that are not a
    # run's own stay.
    def plant(name, read_only):
        deep = os.path.join(rig.temp, name, "deep", "er")
        os.makedirs(deep)
        for file_name in ("a.txt", "b.txt"):
            with open(os.path.join(deep, file_name), "w") as f:
                f.write(name)
        if read_only:
            os.chmod(os.path.join(deep, "a.txt"), 0o444)
    plant(RUNTIME, True)
    plant(RUNTIME + "_4242", True)
    plant(RUNTIME + "_31337", False)
    os.makedirs(os.path.join(rig.temp, RUNTIME + "_notapid"))
    entries = installer_runtime()
    report, record = run_full(rig, entries)
    expect_equal(report["exit"], 0, "exit code")
    expect_equal(rig.log_bytes(), log_of(*FULL_RUN), "boot log")
    expected_cwd = os.path.abspath(rig.temp) + "/" + RUNTIME
    expect_equal(record["cwd"].replace("\\", "/").split(":", 1)[-1], expected_cwd, "installer's current directory")
    expect_equal(rig.leftovers(), [RUNTIME + "_notapid"], "left in the temporary directory")


def case_elevated_tree_has_a_protected_dacl(rig):
    # Wine runs every process elevated, so every run makes its tree with the protected DACL.
    # Wine keeps no descriptor of its own: it turns the DACL into Unix permission bits and reads
    # back what they say. So the entry for Everyone that the temporary directory shows is gone
    # from the tree; that nobody else gets in is proven on the host. The run holds its tree open
    # without sharing deletion, so the tree cannot be moved away for a link to take its place:
    # the installer's own try (from outside the tree) is refused.
    entries = installer_runtime()
    report, record = run_full(rig, entries, extra_env={"QUILLMAR_TEST_CHDIR": rig.windows_path(rig.work),
                                                       "QUILLMAR_TEST_TRY_RENAME": "1"})
    check_full_run(rig, report, record, entries)
    expect_equal(record.get("renamed"), False, "the tree was moved away while the run held it")
    expect("WD)" in record["parent_access"], "the temporary directory reads back without Everyone: %r" %
           record["parent_access"])
    expect("WD)" not in record["access"] and "AU)" not in record["access"] and "BU)" not in record["access"],
           "the runtime directory lets others in: %r" % record["access"])
    expect(record["access"].startswith("D:"), "no DACL read back: %r" % record["access"])


# What a case directory holds besides the temporary directory: nothing else may appear there.
RIG_FILES = ["bootstrap.exe", "job.txt", "package.bin", "report.txt", "tmp"]

HOSTILE_NAMES = ["..", "../x", "a/../../x", "..\\x", ".. /x", "... /x", "C:x", "x:y", "CON", "nul.txt", "COM1 ",
                 "AUX.js", "sub/../../escape.txt"]


def case_hostile_names_refused(rig):
    for name in HOSTILE_NAMES:
        for entry in os.listdir(rig.temp):
            full = os.path.join(rig.temp, entry)
            shutil.rmtree(full) if os.path.isdir(full) else os.remove(full)
        entries = installer_runtime([TarEntry("before.txt", FILE, b"ok\n"), TarEntry(name, FILE, b"hostile\n")])
        exe = rig.make_exe(build_package(build_tar(entries)))
        report = rig.run_bootstrap(exe)
        try:
            check_failure_run(rig, report, [LOG_START, LOG_LOADED, LOG_INFLATE_OK, LOG_TAR_FAILED])
            expect_equal(sorted(os.listdir(rig.work)), RIG_FILES, "files beside the temporary directory")
        except AssertionError as failure:
            raise AssertionError("member name %r: %s" % (name, failure))


def case_file_where_a_member_needs_a_directory_fails_with_any_writer_count(rig):
    # A file and a member that needs a directory where the file is (letter case aside), in both
    # orders: written one by one the walk fails at the later one, so it must fail in every run
    # with the writer threads too (under Wine a race made both "a" and "A" now and then).
    for tag, names in (("file_first", ("a", "A/x")), ("directory_first", ("A/x", "a"))):
        entries = installer_runtime([TarEntry("before.txt", FILE, b"ok\n")] +
                                    [TarEntry(name, FILE, name.encode() * 20000) for name in names])
        exe = rig.make_exe(build_package(build_tar(entries)), name="bootstrap-%s.exe" % tag)
        for run in range(8):
            report = rig.run_bootstrap(exe, tag="-%s-%d" % (tag, run))
            try:
                check_failure_run(rig, report, [LOG_START, LOG_LOADED, LOG_INFLATE_OK, LOG_TAR_FAILED])
            except AssertionError as failure:
                raise AssertionError("%s, run %d: %s" % (" then ".join(names), run + 1, failure))


def case_leading_separators_land_inside(rig):
    entries = installer_runtime([TarEntry("/etc/x", FILE, b"inside\n"), TarEntry("\\\\srv\\share\\y", FILE, b"also\n")])
    report, record = run_full(rig, entries)
    expect_equal(report["exit"], 0, "exit code")
    expect(record is not None, "the installer did not run")
    expect_equal(record["files"].get("etc/x"), (7, fnv1a64(b"inside\n")), "file from /etc/x")
    expect_equal(record["files"].get("srv/share/y"), (5, fnv1a64(b"also\n")), "file from \\\\srv\\share\\y")
    expect_equal(rig.leftovers(), [], "left in the temporary directory")


TAILS = [
    ("plain", "a b c"),
    ("quotes_and_backslashes", '/D="C:\\Program Files\\x\\" \\"q\\\\" \\\\server\\share'),
    ("blanks_inside_and_after", "one   two    trailing   "),
    ("tabs", "\tx\t\ty"),
    ("chinese", "安装 --目录=\"D:\\软件\\测试\""),
]


def case_arguments_reach_installer_verbatim(rig):
    entries = installer_runtime()
    for label, tail in TAILS:
        for entry in os.listdir(rig.temp):
            os.remove(os.path.join(rig.temp, entry))
        # Several blanks after the program name are dropped; the tail itself is kept whole.
        report, record = run_full(rig, entries, tail="   " + tail)
        try:
            check_full_run(rig, report, record, entries)
            installer = rig.windows_path(os.path.join(rig.temp, RUNTIME, INSTALLER))
            expect_equal(record["cmdline"], '"%s" %s' % (installer, tail), "installer command line")
        except AssertionError as failure:
            raise AssertionError("tail %s: %s" % (label, failure))


def case_empty_tail_gives_bare_installer_path(rig):
    entries = installer_runtime()
    report, record = run_full(rig, entries)
    check_full_run(rig, report, record, entries)
    installer = rig.windows_path(os.path.join(rig.temp, RUNTIME, INSTALLER))
    expect_equal(record["cmdline"], '"%s"' % installer, "installer command line")


def case_exit_codes_pass_through(rig):
    entries = installer_runtime()
    for code in (0, 1, 2, 3010, 3221225477):
        for entry in os.listdir(rig.temp):
            os.remove(os.path.join(rig.temp, entry))
        report, record = run_full(rig, entries, exit_code=code)
        check_full_run(rig, report, record, entries, exit_code=code)


def case_missing_installer_fails_launch(rig):
    entries = [TarEntry("readme.txt", FILE, b"no installer here\n")]
    exe = rig.make_exe(build_package(build_tar(entries)))
    report = rig.run_bootstrap(exe)
    expect_equal(report["exit"], 2, "exit code")
    expect_equal(report["boxes"], [launch_failure_box(2)], "message boxes")
    expect_equal(report["box_dir_present"], [True], "runtime tree present while the box is open")
    # The box carries the code; the log of this path ends with the extraction.
    expect_equal(rig.log_bytes(), log_of(LOG_START, LOG_LOADED, LOG_INFLATE_OK, LOG_EXTRACT_OK), "boot log")
    expect_equal(rig.leftovers(), [], "left in the temporary directory")


def case_worker_out_of_memory(rig):
    # A stub whose worker is refused its Nth heap request: the worker writes its line, posts its
    # completion and ends; the run takes the unpack-failure path with the splash gone first.
    entries = installer_runtime([TarEntry("dir%d/file%d.txt" % (i % 4, i), FILE, b"data %d\n" % i) for i in range(24)])
    package = build_package(build_tar(entries))
    exe = rig.make_exe(package, name="refusing.exe", stub=ARGS.refusing_stub)
    for nth in (1, 4, 16):
        for entry in os.listdir(rig.temp):
            path = os.path.join(rig.temp, entry)
            shutil.rmtree(path) if os.path.isdir(path) else os.remove(path)
        report = rig.run_bootstrap(exe, extra_env={"QUILLMAR_TEST_REFUSE_WORKER_REQUEST": str(nth)}, tag=str(nth))
        log = rig.log_bytes() or b""
        expect(log.endswith(b"[error] out of memory\r\n"), "request %d: boot log %r" % (nth, log))
        expect_equal(log.count(b"[error]"), 1, "request %d: error lines" % nth)
        expect(log.startswith(log_of(LOG_START)), "request %d: boot log %r" % (nth, log))
        expect_equal(report["exit"], 1, "request %d: exit code" % nth)
        expect_equal(report["boxes"], [unpack_failure_box()], "request %d: message boxes" % nth)
        expect(not report["box_while_splash"], "request %d: a box appeared while the splash still existed" % nth)
        expect_equal(rig.leftovers(), [], "request %d: left in the temporary directory" % nth)


def case_log_blocked_by_directory(rig):
    os.makedirs(os.path.join(rig.temp, "quillmar_bootstrap.log"))
    entries = installer_runtime()
    report, record = run_full(rig, entries, exit_code=3010)
    expect_equal(report["exit"], 3010, "exit code")
    expect_equal(report["boxes"], [], "message boxes")
    expect(record is not None, "the installer did not run")
    expect_equal(record["files"], expected_files(entries), "files the installer saw")
    expect_equal(rig.leftovers(allowed=()), ["quillmar_bootstrap.log"], "left in the temporary directory")
    expect(os.path.isdir(os.path.join(rig.temp, "quillmar_bootstrap.log")), "the blocking directory is gone")


def case_close_request_ignored(rig):
    # Alt+F4 reaches the splash as WM_CLOSE: the splash stays and the run goes on as if nothing
    # happened. The watcher posts the request while the log does not yet say "[boot] extract ok"
    # (two thousand small files keep the unpack going; the report says whether it still was) and
    # sees whether the log said so by the time the splash was gone.
    entries = installer_runtime([TarEntry("data/%04d.bin" % i, FILE, os.urandom(512)) for i in range(2000)])
    record_file = rig.path("installer-record.txt")
    exe = rig.make_exe(build_package(build_tar(entries)))
    report = rig.run_bootstrap(exe, close_splash=True,
                               extra_env={"QUILLMAR_TEST_REPORT": rig.windows_path(record_file)})
    check_full_run(rig, report, read_installer_record(record_file), entries)
    expect(report["splash_seen"], "the splash was never seen")
    expect_equal(report["close_during_unpack"], True, "close request posted while the unpack still ran")
    expect_equal(report["splash_outlived_unpack"], True, "splash still there until the unpack ended")


def case_concurrent_runs_keep_their_own_trees(rig):
    # Bootstraps started together, each with its own package and exit code, all in one temporary
    # directory: none removes or writes into another's tree while that one's installer runs.
    for count in (2, 10):
        for entry in os.listdir(rig.temp):
            full = os.path.join(rig.temp, entry)
            shutil.rmtree(full) if os.path.isdir(full) else os.remove(full)
        runs = []
        for i in range(count):
            entries = installer_runtime([TarEntry("run-%d/data.txt" % i, FILE, ("run %d\n" % i).encode() * (i + 1))])
            record = rig.path("record-%d.txt" % i)
            exe = rig.make_exe(build_package(build_tar(entries)), name="bootstrap-%d.exe" % i)
            runs.append((entries, record, exe, 10 + i))
        # Each installer marks its start and waits until every other one has started too: the
        # runs' installers all run at the same time, each in its tree.
        marks = [rig.path("started-%d" % i) for i in range(count)]
        peers = "|".join(rig.windows_path(mark) for mark in marks)
        started = [rig.start_bootstrap(exe, tag="-%d" % i, extra_env={
            "QUILLMAR_TEST_REPORT": rig.windows_path(record), "QUILLMAR_TEST_EXIT_CODE": str(code),
            "QUILLMAR_TEST_STARTED": rig.windows_path(marks[i]), "QUILLMAR_TEST_PEERS": peers})
            for i, (entries, record, exe, code) in enumerate(runs)]
        reports = [rig.finish_bootstrap(one) for one in started]
        directories = set()
        for i, ((entries, record, exe, code), report) in enumerate(zip(runs, reports)):
            label = "run %d of %d" % (i + 1, count)
            expect_equal(report["exit"], code, label + ": exit code")
            expect_equal(report["boxes"], [], label + ": message boxes")
            installed = read_installer_record(record)
            expect_equal(installed["files"], expected_files(entries), label + ": files the installer saw")
            expect_equal(installed.get("peers_started"), True, label + ": the other installers ran at the same time")
            directories.add(installed["cwd"])
        expect_equal(len(directories), count, "distinct runtime directories")
        logs = rig.logs()
        expect_equal(len(logs), count, "boot logs, one per run")
        for name in logs:
            with open(os.path.join(rig.temp, name), "rb") as f:
                expect_equal(f.read(), log_of(*FULL_RUN), "boot log " + name)
        expect_equal(rig.leftovers(allowed=logs), [], "left in the temporary directory")


def case_read_only_file_removed_with_the_tree(rig):
    # The installer leaves a read-only file deep in its tree: it goes with the rest.
    entries = installer_runtime([TarEntry("keep/deep/locked.txt", FILE, b"read-only at the end\n"),
                                 TarEntry("keep/sibling.txt", FILE, b"goes\n"),
                                 TarEntry("other/branch.txt", FILE, b"goes\n")])
    report, record = run_full(rig, entries, exit_code=5, extra_env={"QUILLMAR_TEST_READONLY": "keep/deep/locked.txt"})
    check_full_run(rig, report, record, entries, exit_code=5)


def case_killed_installer_still_cleaned_up(rig):
    entries = installer_runtime([TarEntry("data.txt", FILE, b"x\n")])
    report, record = run_full(rig, entries, exit_code=3221225786, extra_env={"QUILLMAR_TEST_TERMINATE": "1"})
    check_full_run(rig, report, record, entries, exit_code=3221225786)


def case_member_paths_longer_than_260(rig):
    deep = "/".join(["seg-%02d-deep-runtime-tree" % i for i in range(7)])
    long_name = deep + "/" + "f" * 36 + ".txt"  # 215 bytes, split into prefix and name
    entries = installer_runtime([TarEntry(long_name, FILE, b"far down\n")])
    full = len(rig.windows_path(os.path.join(rig.temp, RUNTIME))) + 1 + len(long_name)
    expect(full > 260, "the path is only %d characters" % full)
    report, record = run_full(rig, entries)
    check_full_run(rig, report, record, entries)


def case_temporary_directory_too_long(rig):
    # A temporary directory whose name does not fit 260 characters cannot hold the log or the
    # tree: the run takes the unpack-failure path and creates nothing anywhere.
    long_name = "t" * 250
    os.makedirs(os.path.join(rig.temp, long_name))
    long_temp = rig.windows_path(rig.temp) + "\\" + long_name
    report = rig.run_bootstrap(rig.make_exe(build_package(build_tar(installer_runtime()))), temp=long_temp)
    expect_equal(report["exit"], 1, "exit code")
    expect_equal(report["boxes"], [unpack_failure_box()], "message boxes")
    expect_equal(rig.leftovers(allowed=()), [long_name], "created in the temporary directory")
    expect_equal(os.listdir(os.path.join(rig.temp, long_name)), [], "created in the too long directory")
    expect_equal(sorted(os.listdir(rig.work)), RIG_FILES, "files beside the temporary directory")


MAX_PATH = 260
RUNTIME_AND_INSTALLER = len(RUNTIME) + 1 + len(INSTALLER)  # what the installer path adds to the temporary directory
LOG_NAME = "quillmar_bootstrap.log"


def _temp_of_length(rig, length):
    """A directory whose Windows path (no final separator) has exactly `length` characters."""
    path = rig.temp
    remaining = length - len(rig.windows_path(path))
    while remaining > 0:
        part = remaining - 1 if remaining <= 101 else min(100, remaining - 3)
        path = os.path.join(path, "l" * part)
        remaining -= part + 1
    os.makedirs(path)
    expect_equal(len(rig.windows_path(path)), length, "length of the temporary directory")
    return path


def _temporary_directory_lengths_case(lengths):
    # Every length either runs to its end or fails with its box before anything is unpacked:
    # the launch-failure box (error 206) once the installer path would reach MAX_PATH, the
    # unpack-failure box once the temporary directory itself does not fit. No crash, nothing left.
    # (Wine's GetTempPathW refuses a directory of more than MAX_PATH - 2 characters before its
    # separator; the host test covers the rule at MAX_PATH itself.)
    return lambda rig: _run_temporary_directory_lengths(rig, lengths)


def _run_temporary_directory_lengths(rig, lengths):
    entries = installer_runtime([TarEntry("data/a.txt", FILE, b"a\n")])
    exe = rig.make_exe(build_package(build_tar(entries)))
    record_file = rig.path("installer-record.txt")
    env = {"QUILLMAR_TEST_REPORT": rig.windows_path(record_file)}
    for length in lengths:
        for entry in os.listdir(rig.temp):
            shutil.rmtree(os.path.join(rig.temp, entry))
        if os.path.exists(record_file):
            os.remove(record_file)
        temp = _temp_of_length(rig, length)
        report = rig.run_bootstrap(exe, temp=rig.windows_path(temp), extra_env=env)
        with_separator = length + 1
        left = sorted(os.listdir(temp))
        log = os.path.join(temp, LOG_NAME)
        log_bytes = open(log, "rb").read() if os.path.isfile(log) else None
        try:
            if with_separator >= MAX_PATH - 1:
                expect_equal((report["exit"], report["boxes"]), (1, [unpack_failure_box()]), "exit code and boxes")
            elif with_separator + RUNTIME_AND_INSTALLER >= MAX_PATH:
                expect_equal((report["exit"], report["boxes"]), (2, [launch_failure_box(206)]), "exit code and boxes")
                expect(not os.path.exists(record_file), "the installer ran")
                expected_log = log_of(LOG_START, launch_failed_line(206)) \
                    if with_separator + len(LOG_NAME) < MAX_PATH else None
                expect_equal(log_bytes, expected_log, "boot log")
            else:
                expect_equal((report["exit"], report["boxes"]), (0, []), "exit code and boxes")
                record = read_installer_record(record_file)
                expect_equal(record["files"], expected_files(entries), "files the installer saw")
                expect_equal(log_bytes, log_of(*FULL_RUN), "boot log")
            expect(not report["box_while_splash"], "a box appeared while the splash still existed")
            expect_equal([name for name in left if name != LOG_NAME], [], "left in the temporary directory")
            expect_equal(sorted(os.listdir(rig.work)), sorted(RIG_FILES + ["installer-record.txt"])
                         if os.path.exists(record_file) else RIG_FILES, "files beside the temporary directory")
        except AssertionError as failure:
            raise AssertionError("temporary directory of %d characters: %s" % (length, failure))


def case_trailing_dots_and_blanks_refused_on_short_and_long_paths(rig):
    # The short form of a path drops a component's trailing dots and blanks, the "\\?\" form
    # keeps them: such names are refused wherever the tree lies, so one name never gives two trees.
    deep = "/".join(["long-component-%02d-of-the-runtime-tree" % i for i in range(6)])
    for label, name in (("file_trailing_dot", "x.txt."), ("file_trailing_blank", "x.txt "),
                        ("directory_trailing_dot", "lib./x.txt"), ("directory_trailing_blanks", "lib  /x.txt"),
                        ("long_path_trailing_dot", deep + "/x.txt."), ("long_path_directory_dots", deep + "../x"),
                        ("long_path_trailing_blank", deep + "/x ")):
        for entry in os.listdir(rig.temp):
            full = os.path.join(rig.temp, entry)
            shutil.rmtree(full) if os.path.isdir(full) else os.remove(full)
        entries = installer_runtime([TarEntry("before.txt", FILE, b"ok\n"), TarEntry(name, FILE, b"x\n")])
        report = rig.run_bootstrap(rig.make_exe(build_package(build_tar(entries))))
        try:
            check_failure_run(rig, report, [LOG_START, LOG_LOADED, LOG_INFLATE_OK, LOG_TAR_FAILED])
            expect_equal(sorted(os.listdir(rig.work)), RIG_FILES, "files beside the temporary directory")
        except AssertionError as failure:
            raise AssertionError("%s (%r): %s" % (label, name, failure))


def case_command_line_too_long_for_the_installer(rig):
    # The tail fits the bootstrap's command line, whose program path is shorter, but not the
    # installer's: one unit over CreateProcessW's limit is refused with error 206, never cut.
    entries = installer_runtime()
    exe = rig.make_exe(build_package(build_tar(entries)))
    installer = rig.windows_path(os.path.join(rig.temp, RUNTIME, INSTALLER))
    limit = 32767  # CreateProcessW's command line, terminator included
    fitting = limit - 1 - (len(installer) + 3)
    expect(len(rig.windows_path(exe)) + 3 + fitting + 1 < limit, "the bootstrap's own line must fit")
    record_file = rig.path("installer-record.txt")
    env = {"QUILLMAR_TEST_REPORT": rig.windows_path(record_file)}
    report = rig.run_bootstrap(exe, tail="a" * fitting, extra_env=env)
    expect_equal((report["exit"], report["boxes"]), (0, []), "at the limit: exit code and boxes")
    expect_equal(read_installer_record(record_file)["cmdline"], '"%s" %s' % (installer, "a" * fitting),
                 "at the limit: installer command line")
    os.remove(record_file)
    report = rig.run_bootstrap(exe, tail="a" * (fitting + 1), extra_env=env)
    expect_equal((report["exit"], report["boxes"]), (2, [launch_failure_box(206)]), "one over: exit code and boxes")
    expect(not os.path.exists(record_file), "one over: the installer ran")
    expect_equal(rig.log_bytes(), log_of(LOG_START, launch_failed_line(206)), "one over: boot log")
    expect_equal(rig.leftovers(), [], "one over: left in the temporary directory")


def case_disk_fills_mid_extraction(rig):
    # The temporary directory on a small file system of its own: a file of the package no longer
    # fits, the write fails, and the run ends as an unpack failure with nothing left behind.
    if os.geteuid() != 0 or shutil.which("mount") is None:
        raise Skip("mounting a small tmpfs needs root")
    if subprocess.run(["mount", "-t", "tmpfs", "-o", "size=3m", "tmpfs", rig.temp]).returncode != 0:
        raise Skip("this machine does not allow mounting a tmpfs")
    try:
        entries = installer_runtime([TarEntry("fills-the-disk.bin", FILE, os.urandom(4 * 1024 * 1024)),
                                     TarEntry("after.txt", FILE, b"never written\n")])
        report = rig.run_bootstrap(rig.make_exe(build_package(build_tar(entries))))
        check_failure_run(rig, report, [LOG_START, LOG_LOADED, LOG_INFLATE_OK, LOG_TAR_FAILED])
    finally:
        subprocess.run(["umount", "-l", rig.temp])


# Damaged packages: each with the log it must give. Every one ends with exit code 1, the failure
# box, its one "[error]" line last, and nothing left behind or written beside the temporary
# directory.

# ---------------------------------------------------------------------------------------------
# Publishers' setups, made by the packer from the stub: their texts, silent runs, and what the
# installer learns about where the setup is.

LOG_SILENT = "[boot] unattended: silent argument, no splash and no box"


def pack_setup(rig, options, name="Setup.exe"):
    """Packs a runtime tree holding the test installer with the packer and `options`."""
    tree = rig.path("tree")
    os.makedirs(tree, exist_ok=True)
    shutil.copyfile(ARGS.installer, os.path.join(tree, INSTALLER))
    output = rig.path(name)
    windows_packer = ARGS.packer.lower().endswith(".exe")
    place = rig.windows_path if windows_packer else (lambda path: path)
    argv = [place(tree), "-o", place(output), "--stub", place(ARGS.stub), "--quiet"]
    for option in options:
        # (prefix, path): a path inside an option, as the packer must name it.
        argv.append(option[0] + place(option[1]) if isinstance(option, tuple) else option)
    done = rig.run_windows(ARGS.packer, *argv) if windows_packer else subprocess.run(
        [ARGS.packer, *argv], stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    if done.returncode != 0:
        raise AssertionError("packing failed: %s" % done.stderr.decode(errors="replace"))
    return output


def replace_package(rig, exe, package):
    """`exe` with RT_RCDATA 101 replaced by `package` (bytes), its other resources kept."""
    package_file = rig.path("package.bin")
    with open(package_file, "wb") as f:
        f.write(package)
    original = exe + ".before"
    shutil.move(exe, original)
    done = rig.run_windows(ARGS.embed, rig.windows_path(original), rig.windows_path(package_file), rig.windows_path(exe))
    if done.returncode != 0:
        raise AssertionError("embedding failed: %s" % done.stderr.decode(errors="replace"))
    os.remove(original)


def damaged_package():
    raw = build_tar(installer_runtime())
    stream = bytearray(zlib.compress(raw, 6))
    stream[2] |= 0x06  # BTYPE 3 in the first block header
    return raw_package(bytes(stream), raw_length=len(raw))


def write_texts(rig, name, text):
    path = rig.path(name)
    with open(path, "w", encoding="utf-8", newline="\n") as f:
        f.write(text)
    return path


def case_silent_argument_shows_no_splash_and_no_box(rig):
    exe = pack_setup(rig, ["--silent-when", "/S", "--silent-when", "/quiet"])
    replace_package(rig, exe, damaged_package())
    report = rig.run_bootstrap(exe, tail='/D="C:\\x y" /s')
    expect_equal(report["exit"], 1, "exit code")
    expect_equal(report["boxes"], [], "message boxes")
    expect(not report["splash_seen"], "a splash was shown")
    expect_equal(rig.log_bytes(), log_of(LOG_START, LOG_SILENT, LOG_LOADED, LOG_INFLATE_FAILED), "boot log")
    expect_equal(rig.leftovers(), [], "left in the temporary directory")
    # Without a silent argument the same setup shows its box as before.
    report = rig.run_bootstrap(exe, tail="/Silent x/S", tag="-attended")
    expect_equal(report["boxes"], [unpack_failure_box()], "message boxes of an attended run")


def case_silent_argument_reaches_the_installer_verbatim(rig):
    # Letter case is compared as the system does, also beyond ASCII.
    exe = pack_setup(rig, ["--silent-when", "/quiet", "--silent-when", "/ÄRGER-静默"])
    record_file = rig.path("installer-record.txt")
    for tail in ('/QUIET "D:\\软件 x\\" /S', '"/ärger-静默"  a'):
        if os.path.exists(record_file):
            os.remove(record_file)
        report = rig.run_bootstrap(exe, tail=tail, extra_env={
            "QUILLMAR_TEST_REPORT": rig.windows_path(record_file), "QUILLMAR_TEST_EXIT_CODE": "3010"})
        expect_equal(report["exit"], 3010, "exit code")
        expect_equal(report["boxes"], [], "message boxes")
        expect(not report["splash_seen"], "a splash was shown")
        record = read_installer_record(record_file)
        installer = rig.windows_path(os.path.join(rig.temp, RUNTIME, INSTALLER))
        expect_equal(record["cmdline"], '"%s" %s' % (installer, tail), "installer command line")
        expect_equal(rig.log_bytes(), log_of(LOG_START, LOG_SILENT, *FULL_RUN[1:]), "boot log")


def case_publisher_texts_in_the_boxes(rig):
    texts = write_texts(rig, "en.txt", "caption = Example Setup\n"
                                       "unpack_failure = The download is damaged; get Example again.\n"
                                       "launch_failure = Example cannot start (error {code}).\n")
    exe = pack_setup(rig, ["--texts", ("en-US=", texts)])
    replace_package(rig, exe, damaged_package())
    report = rig.run_bootstrap(exe)
    box = {"owner": "0", "caption": "Example Setup", "text": "The download is damaged; get Example again.", "icon": "error"}
    expect_equal(report["exit"], 1, "exit code")
    expect_equal(report["boxes"], [box], "message boxes")
    # The launch-failure pattern gets the system's code where {code} stands.
    replace_package(rig, exe, build_package(build_tar([TarEntry("readme.txt", FILE, b"no installer\n")])))
    report = rig.run_bootstrap(exe, tag="-launch")
    expect_equal(report["exit"], 2, "exit code")
    expect_equal(report["boxes"], [dict(box, text="Example cannot start (error 2).")], "message boxes")


def case_texts_follow_the_users_language(rig):
    # The rig's Wine runs in the C locale, whose UI language it reports as English (US), 0409:
    # the exact set wins over any order, then the first of the same primary language, then the
    # package's first set.
    for tag, packed, caption in (("exact", ("de-DE", "en-GB", "en-US", "ja"), "en-US"),
                                 ("primary", ("de-DE", "ja", "en-GB", "en-AU"), "en-GB"),
                                 ("first", ("de-DE", "ja-JP"), "de-DE")):
        options = []
        for language in packed:
            options += ["--texts", (language + "=", write_texts(rig, language + ".txt", "caption = %s\n" % language))]
        exe = pack_setup(rig, options, name="Setup-%s.exe" % tag)
        replace_package(rig, exe, damaged_package())
        report = rig.run_bootstrap(exe, tag="-" + tag)
        expect_equal([box["caption"] for box in report["boxes"]], [caption], "caption chosen (%s)" % tag)
        # Only the caption was given: the text stays the built-in one.
        expect_equal([box["text"] for box in report["boxes"]], [UNPACK_FAILED], "text (%s)" % tag)


def case_setup_location_reaches_the_installer(rig):
    # The setup and the directory it is started from both lie below long non-ASCII names.
    # Both as long as Wine starts a program from or in (a longer program path fails to start, a
    # longer current directory is replaced by C:\windows), beyond the first buffer of 128 units
    # that the query of the setup's path tries.
    base = len(rig.windows_path(rig.path()))
    place = rig.path("安装 " + "Ä" * 60, "子目录 " + "x" * (240 - base - 80))
    caller = rig.path("调用者 " + "ö" * 60, "工作 " + "y" * (250 - base - 70))
    os.makedirs(place)
    os.makedirs(caller)
    exe = pack_setup(rig, [])
    setup = os.path.join(place, "Setup 安装.exe")
    shutil.move(exe, setup)
    record_file = rig.path("installer-record.txt")
    report = rig.run_bootstrap(setup, cwd=rig.windows_path(caller), extra_env={
        "QUILLMAR_TEST_REPORT": rig.windows_path(record_file)})
    expect_equal(report["exit"], 0, "exit code")
    record = read_installer_record(record_file)
    env = record.get("env", {})
    expect_equal(env.get("QUILLMAR_SETUP_PATH"), rig.windows_path(setup), "QUILLMAR_SETUP_PATH")
    expect_equal(env.get("QUILLMAR_CALLER_DIRECTORY"), rig.windows_path(caller), "QUILLMAR_CALLER_DIRECTORY")
    expect(len(rig.windows_path(setup)) > 240 and len(rig.windows_path(caller)) > 240, "the paths are long")
    expect_equal(record["cwd"].replace("\\", "/").split(":", 1)[-1], os.path.abspath(rig.temp) + "/" + RUNTIME,
                 "installer's current directory")


def run_packer(rig, *arguments):
    """The packer the cases pack with, on `arguments` (paths as the host names them)."""
    if ARGS.packer.lower().endswith(".exe"):
        return rig.run_windows(ARGS.packer, *[rig.windows_path(a) if os.path.exists(a) else a for a in arguments])
    return subprocess.run([ARGS.packer, *arguments], stdout=subprocess.PIPE, stderr=subprocess.PIPE)


def resource_section(data):
    """(start, end) of the .rsrc section's raw data in the exe `data`."""
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    count = struct.unpack_from("<H", data, pe + 6)[0]
    table = pe + 24 + struct.unpack_from("<H", data, pe + 20)[0]
    for i in range(count):
        name, raw_size, raw_pointer = struct.unpack_from("<8s8xII", data, table + 40 * i)[0:3]
        if name.rstrip(b"\0") == b".rsrc":
            return raw_pointer, raw_pointer + raw_size
    raise AssertionError("the setup has no .rsrc section")


def case_signed_setup_verifies_and_runs(rig):
    # A signer appends a certificate table and updates the CheckSum and the security entry: the
    # packer's record allows for exactly that, and the bootstrap still finds its package.
    if shutil.which("osslsigncode") is None or shutil.which("openssl") is None:
        raise Skip("osslsigncode or openssl is not installed (scripts/setup installs both)")
    exe = pack_setup(rig, [])
    key, cert, signed = rig.path("key.pem"), rig.path("cert.pem"), rig.path("Signed.exe")
    for argv in (["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj", "/CN=Example",
                  "-keyout", key, "-out", cert],
                 ["osslsigncode", "sign", "-certs", cert, "-key", key, "-in", exe, "-out", signed]):
        done = subprocess.run(argv, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        expect(done.returncode == 0, "%s failed: %s" % (argv[0], done.stderr.decode(errors="replace")))
    verify = run_packer(rig, "--verify", signed)
    expect_equal((verify.returncode, verify.stderr.decode(errors="replace")), (0, ""), "--verify of the signed setup")
    report = rig.run_bootstrap(signed)
    expect_equal(report["exit"], 0, "exit code")
    expect_equal(report["boxes"], [], "message boxes")
    expect_equal(rig.log_bytes(), log_of(*FULL_RUN), "boot log")


def case_setup_with_damaged_stub_fails_as_verify_says(rig):
    # The stub's own copy of the package magic (outside the package) damaged: the setup's run
    # stops at the package header, and --verify refuses the setup before anyone runs it.
    exe = pack_setup(rig, [])
    with open(exe, "rb") as f:
        data = bytearray(f.read())
    start, end = resource_section(data)
    copies = [m.start() for m in re.finditer(b"QMBK", bytes(data)) if not start <= m.start() < end]
    expect(copies, "the stub holds no copy of the package magic outside its resources")
    data[copies[0]] ^= 0x20
    with open(exe, "wb") as f:
        f.write(data)
    verify = run_packer(rig, "--verify", exe)
    expect_equal(verify.returncode, 1, "--verify's exit code")
    expect("its bytes outside the package differ" in verify.stderr.decode(errors="replace"),
           "--verify's reason: %s" % verify.stderr.decode(errors="replace"))
    report = rig.run_bootstrap(exe)
    expect_equal(report["exit"], 1, "exit code")
    expect_equal(rig.log_bytes(), log_of(LOG_START, LOG_BAD_HEADER), "boot log")


def _stream_of(entries, level=9):
    raw = build_tar(entries)
    return raw, zlib.compress(raw, level)


def _hostile_packages():
    entries = installer_runtime([TarEntry("text.txt", FILE, b"the quick brown fox jumps over the lazy dog\n" * 400)])
    raw, stream = _stream_of(entries)
    inflate_failed = [LOG_START, LOG_LOADED, LOG_INFLATE_FAILED]
    tar_failed = [LOG_START, LOG_LOADED, LOG_INFLATE_OK, LOG_TAR_FAILED]
    table = [
        ("magic_wrong", raw_package(stream, raw_length=len(raw), magic=b"QMBX"), [LOG_START, LOG_BAD_HEADER]),
        ("compressed_length_zero", raw_package(stream, compressed_length=0, raw_length=len(raw)), inflate_failed),
        ("compressed_length_six", raw_package(stream, compressed_length=6, raw_length=len(raw)), inflate_failed),
        ("compressed_length_one_past_resource", raw_package(stream, compressed_length=len(stream) + 1,
                                                            raw_length=len(raw)), inflate_failed),
        ("compressed_length_4gib_minus_1", raw_package(stream, compressed_length=0xFFFFFFFF, raw_length=len(raw)),
         inflate_failed),
        ("raw_length_zero", raw_package(stream, raw_length=0), inflate_failed),
        ("raw_length_one_short", raw_package(stream, raw_length=len(raw) - 1), inflate_failed),
        ("raw_length_one_over", raw_package(stream, raw_length=len(raw) + 1), inflate_failed),
        ("raw_length_4gib_minus_1", raw_package(stream, raw_length=0xFFFFFFFF), inflate_failed),
    ]
    for tenth in range(1, 10):
        cut = len(stream) * tenth // 10
        table.append(("stream_cut_at_%d0_percent" % tenth,
                      raw_package(stream[:cut], compressed_length=cut, raw_length=len(raw)), inflate_failed))
    # Dynamic block header: BFINAL, BTYPE, HLIT, HDIST, HCLEN, then 3 bits per code-length code.
    dynamic = bytearray(stream)
    expect(dynamic[2] & 0x07 in (0x04, 0x05), "level 9 text starts with a dynamic block")
    bits = int.from_bytes(dynamic[2:12], "little")
    hclen = (bits >> 13) & 0x0F
    no_lengths = bits & ~(((1 << (3 * (hclen + 4))) - 1) << 17)  # every code-length code length 0
    table.append(("dynamic_header_without_code_lengths",
                  raw_package(bytes(dynamic[:2]) + no_lengths.to_bytes(10, "little") + bytes(dynamic[12:]),
                              raw_length=len(raw)), inflate_failed))
    btype3 = bytearray(stream)
    btype3[2] |= 0x06
    table.append(("block_type_3", raw_package(bytes(btype3), raw_length=len(raw)), inflate_failed))
    # Tar level: a size running past the end of the archive, and hostile names.
    past = bytearray(build_tar(installer_runtime(), end_marker=False))
    past += tar_header("runs-past.bin", FILE, 10 * 1024 * 1024)
    past += b"\0" * 1024
    table.append(("tar_size_past_archive", build_package(bytes(past)), tar_failed))
    huge = bytearray(tar_header("huge.bin", FILE, 0))
    huge[124:136] = b"77777777777\0"
    table.append(("tar_size_8gib", build_package(build_tar(installer_runtime(), end_marker=False) + bytes(huge) +
                                                   b"\0" * 1024), tar_failed))
    # Data that names nothing to write: a regular member called ".", and names that a long-name
    # entry or a pax path make empty or ".".
    for label, lead, name in (("dot_with_data", [], "."),
                              ("long_name_empty_with_data", [long_name_entry("")], "named-by-header"),
                              ("long_name_nul_first_with_data", [long_name_entry(b"\0name")], "named-by-header"),
                              ("pax_path_dot_with_data", [pax_entry(path=".")], "named-by-header")):
        table.append(("tar_" + label, build_package(build_tar(installer_runtime(lead + [TarEntry(name, FILE, b"lost")]))),
                      tar_failed))
    for label, name in (("dotdot", "../escape.txt"), ("dotdot_trailing_blank", ".. /escape.txt"),
                        ("drive_relative", "C:escape.txt"), ("stream", "file.txt:hidden"), ("device", "CON"),
                        ("device_with_extension", "aux.log")):
        table.append(("tar_name_" + label, build_package(build_tar(installer_runtime([TarEntry(name, FILE, b"x")]))),
                      tar_failed))
    # Damage the decoder alone would let through: the zlib framing and the Adler-32 catch it.
    stored = zlib.compress(raw, 0)
    for label, offset, mask in (("stored_block_bit", len(stored) // 2, 0x10), ("trailer_bit", len(stored) - 1, 0x01),
                                ("zlib_header_check_bit", 1, 0x01), ("zlib_header_dictionary", 1, 0x20),
                                ("zlib_header_method", 0, 0x01)):
        damaged = bytearray(stored)
        damaged[offset] ^= mask
        table.append(("zlib_" + label, raw_package(bytes(damaged), raw_length=len(raw)), inflate_failed))
    table.append(("zlib_huffman_bit_still_decoding", raw_package(_huffman_flip_that_decodes(stream, len(raw)),
                                                                 raw_length=len(raw)), inflate_failed))
    # Tar headers: one flipped byte in a field nobody reads still breaks the checksum.
    for field, offset in (("name", 5), ("mode", 101), ("size", 130), ("mtime", 140), ("chksum", 150),
                          ("typeflag", 156), ("magic", 258), ("uname", 270), ("prefix", 350)):
        tar = bytearray(raw)
        tar[offset] ^= 0x04
        table.append(("tar_header_" + field, build_package(bytes(tar)), tar_failed))
    base256 = bytearray(tar_header("base256.bin", FILE, 0))
    base256[124:136] = b"\x80" + b"\0" * 9 + b"\x01\0"
    base256[148:156] = b" " * 8
    base256[148:156] = ("%06o\0 " % sum(base256)).encode("ascii")
    table.append(("tar_size_base256", build_package(build_tar(installer_runtime(), end_marker=False) +
                                                     bytes(base256) + b"\0" * 1024), tar_failed))
    return table


def _huffman_flip_that_decodes(stream, raw_length):
    """`stream` with one bit of its Huffman-coded data flipped such that it still decodes, to
    the same length, into other bytes."""
    body = stream[2:-4]
    for position in range(len(body) * 8 // 2, len(body) * 8):
        damaged = bytearray(body)
        damaged[position // 8] ^= 1 << (position % 8)
        try:
            decoder = zlib.decompressobj(-15)
            out = decoder.decompress(bytes(damaged), raw_length + 1)
        except zlib.error:
            continue
        if decoder.eof and len(out) == raw_length:
            return stream[:2] + bytes(damaged) + stream[-4:]
    raise AssertionError("no bit flip keeps the stream decodable")


def _foreign_case(writer):
    def run(rig):
        from foreign_archives import available, make_tree, tree_of, write_archive
        if not available(writer):
            raise Skip("%s is not installed" % writer[1][0])
        with open(ARGS.installer, "rb") as f:
            installer = f.read()
        source = rig.path("source")
        make_tree(source, installer, short_names_only=writer[0].endswith("_short"))
        tar = write_archive(writer, source)
        report, record = run_full(rig, [], package=build_package(tar))
        files = {name: (len(data), fnv1a64(data)) for name, data in tree_of(source).items() if data is not None}
        expect_equal(report["exit"], 0, "exit code")
        expect(record is not None, "the installer did not run")
        expect_equal(record["files"], files, "files the installer saw")
        expect_equal(rig.log_bytes(), log_of(*FULL_RUN), "boot log")
        expect_equal(rig.leftovers(), [], "left in the temporary directory")
    return run


def _hostile_case(label):
    def run(rig):
        packages = {name: (package, log) for name, package, log in _hostile_packages()}
        package, log = packages[label]
        report = rig.run_bootstrap(rig.make_exe(package))
        check_failure_run(rig, report, log)
        expect_equal(sorted(os.listdir(rig.work)), RIG_FILES, "files beside the temporary directory")
    return run


def case_unread_fields_change_nothing(rig):
    entries = installer_runtime()
    raw, stream = _stream_of(entries)
    # Another acceptable zlib header (a smaller window, another level) is fine too.
    other_zlib_header = b"\x68\x81" + stream[2:]
    for label, package in (("reserved", raw_package(stream, raw_length=len(raw), reserved=0xDEADBEEF)),
                           ("zlib_header", raw_package(other_zlib_header, raw_length=len(raw)))):
        for entry in os.listdir(rig.temp):
            os.remove(os.path.join(rig.temp, entry))
        try:
            report, record = run_full(rig, entries, package=package)
            check_full_run(rig, report, record, entries)
        except AssertionError as failure:
            raise AssertionError("%s: %s" % (label, failure))


HOSTILE_LABELS = ["magic_wrong", "compressed_length_zero", "compressed_length_six",
                  "compressed_length_one_past_resource", "compressed_length_4gib_minus_1", "raw_length_zero",
                  "raw_length_one_short", "raw_length_one_over", "raw_length_4gib_minus_1"] + \
                 ["stream_cut_at_%d0_percent" % tenth for tenth in range(1, 10)] + \
                 ["dynamic_header_without_code_lengths", "block_type_3", "tar_size_past_archive", "tar_size_8gib",
                  "tar_name_dotdot", "tar_name_dotdot_trailing_blank", "tar_name_drive_relative", "tar_name_stream",
                  "tar_name_device", "tar_name_device_with_extension", "tar_dot_with_data",
                  "tar_long_name_empty_with_data", "tar_long_name_nul_first_with_data", "tar_pax_path_dot_with_data"] + \
                 ["zlib_" + label for label in ("stored_block_bit", "trailer_bit", "zlib_header_check_bit",
                                                "zlib_header_dictionary", "zlib_header_method",
                                                "huffman_bit_still_decoding")] + \
                 ["tar_header_" + field for field in ("name", "mode", "size", "mtime", "chksum", "typeflag", "magic",
                                                      "uname", "prefix")] + ["tar_size_base256"]

CASES = {name[len("case_"):]: function for name, function in sorted(globals().items()) if name.startswith("case_")}
CASES.update({"hostile_package." + label: _hostile_case(label) for label in HOSTILE_LABELS})
CASES.update({"zlib_level.%d" % level: _zlib_level_case(level) for level in range(10)})
CASES.update({"chunked_package." + label: _chunked_case(*case) for label, case in CHUNKED_CASES.items()})
CASES.update({"lzma2_package." + label: _lzma2_case(*case) for label, case in LZMA2_CASES.items()})
# The oldest form (v7) cannot name the whole tree: the host's differential test covers it.
CASES.update({"foreign_archive." + writer[0]: _foreign_case(writer) for writer in FOREIGN_WRITERS
              if "v7" not in writer[0]})
# Temporary directories of 200 to 260 characters, in four cases that run side by side.
CASES.update({"temporary_directory_lengths.%d_to_%d" % (first, last): _temporary_directory_lengths_case(range(first, last + 1))
              for first, last in ((200, 214), (215, 229), (230, 244), (245, 260))})
ARGS = None


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--list", action="store_true")
    parser.add_argument("--case")
    for tool in ("build", "wine-dir", "stub", "refusing-stub", "watcher", "embed", "installer", "packer"):
        parser.add_argument("--" + tool)
    ARGS = parser.parse_args()
    if ARGS.list:
        print("\n".join(CASES))
        return 0
    rig = Rig(ARGS, ARGS.case)
    try:
        CASES[ARGS.case](rig)
    except AssertionError as failure:
        print("FAIL %s: %s" % (ARGS.case, failure))
        return 1
    except Skip as reason:
        print("SKIP %s: %s" % (ARGS.case, reason))
        return 77
    print("PASS %s" % ARGS.case)
    return 0


if __name__ == "__main__":
    sys.exit(main())
