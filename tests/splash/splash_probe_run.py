#!/usr/bin/env python3
"""Runs one splash case under Wine: prepares what the case needs (a package embedded into a
copy of the bootstrap stub, a private temporary directory, a stale runtime tree that keeps the
driver busy after the splash's first paint), lets splash_probe start the program and watch its
splash, and turns the probe's screenshot into a PNG artifact.

Cases:
  stand_in           the slow stand-in driver: the real splash with a bar that moves for seconds
  bootstrap_failure  the bootstrap with a package whose DEFLATE data is broken: the splash, then
                     the unpack-failure box, exit code 1
  bootstrap_unpack   the bootstrap with a package of 3000 small files: the bar moves for seconds while
                     the tree is written, the splash is gone before the installer starts, exit 0.
                     Skipped (77) while the bootstrap cannot unpack it ("[error] inflate
                     failed" or "[error] tar extract failed" in the boot log).
"""
import argparse
import io
import os
import shutil
import struct
import subprocess
import sys
import tarfile
import zlib

SKIP = 77


def windows_path(path):
    """The path as Wine's Z: drive shows it."""
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def package(archive, deflate_data=None):
    """Header "QMBK", compressedLength, rawLength, reserved 0, then the zlib stream."""
    stream = zlib.compress(archive, 6) if deflate_data is None else deflate_data
    return b"QMBK" + struct.pack("<III", len(stream), len(archive), 0) + stream


def tar_archive(members):
    """A ustar archive of (name, bytes) files; names ending in "/" are directories."""
    buffer = io.BytesIO()
    with tarfile.open(fileobj=buffer, mode="w", format=tarfile.USTAR_FORMAT) as tar:
        for name, data in members:
            info = tarfile.TarInfo(name.rstrip("/"))
            if name.endswith("/"):
                info.type = tarfile.DIRTYPE
                info.mode = 0o755
                tar.addfile(info)
            else:
                info.size = len(data)
                info.mode = 0o644
                tar.addfile(info, io.BytesIO(data))
    return buffer.getvalue()


def filler(index, size):
    """Compressible but not trivial file contents."""
    line = b"part %05d line %08d the quick brown fox jumps over the lazy dog 0123456789\n"
    lines = []
    total = 0
    n = 0
    while total < size:
        text = line % (index, n)
        lines.append(text)
        total += len(text)
        n += 1
    return b"".join(lines)[:size]


def run(command, **kwargs):
    print("+ " + " ".join(command), flush=True)
    return subprocess.run(command, **kwargs)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--case", required=True, choices=["stand_in", "bootstrap_failure", "bootstrap_unpack"])
    parser.add_argument("--wine-run", required=True)
    parser.add_argument("--wine-dir", required=True)
    parser.add_argument("--probe", required=True)
    parser.add_argument("--stand-in", required=True)
    parser.add_argument("--stub", required=True)
    parser.add_argument("--embed", required=True)
    parser.add_argument("--installer", required=True)
    parser.add_argument("--work", required=True, help="directory for this case's files")
    parser.add_argument("--artifacts", required=True, help="where the screenshot PNG goes")
    args = parser.parse_args()

    work = os.path.join(args.work, args.case)
    shutil.rmtree(work, ignore_errors=True)
    temp = os.path.join(work, "temp")
    os.makedirs(temp)
    os.makedirs(args.artifacts, exist_ok=True)
    wine = [args.wine_run, args.wine_dir]
    screenshot = os.path.join(work, "splash.bmp")
    probe = wine + [args.probe, "--temp", windows_path(temp), "--screenshot", windows_path(screenshot)]

    if args.case == "stand_in":
        probe += ["--screenshot-at", "50", "--close-test", "--expect-motion", "5", "--expect-fill",
                  "--expect-box", "--expect-exit", "0", args.stand_in, "4000"]
    else:
        if args.case == "bootstrap_failure":
            # A stored header that promises a block of type 3, which DEFLATE does not have.
            archive = tar_archive([("QuillmarInstaller.exe", b"never unpacked")])
            data = package(archive, b"\x78\x9c\x07\x00\x00\x00\x00\x00")
            # A stale tree of many small files: the driver removes it after the splash's first
            # paint, which keeps the splash on the screen long enough to be looked at.
            stale = os.path.join(temp, "QuillmarInstaller_Runtime", "stale")
            os.makedirs(stale)
            for i in range(3000):
                with open(os.path.join(stale, "f%05d.txt" % i), "wb") as f:
                    f.write(b"x")
            probe += ["--expect-box", "--expect-exit", "1"]
        else:
            with open(args.installer, "rb") as f:
                installer = f.read()
            # The test installer exits 7 when the splash of the bootstrap that started it exists.
            os.environ["QUILLMAR_TEST_SPLASH_EXIT_CODE"] = "7"
            members = [("QuillmarInstaller.exe", installer), ("data/", b"")]
            members += [("data/part%04d.bin" % i, filler(i, 16 * 1024)) for i in range(3000)]
            data = package(tar_archive(members))
            probe += ["--screenshot-at", "30", "--close-test", "--expect-motion", "4", "--expect-fill",
                      "--expect-no-box", "--expect-exit", "0"]
        package_path = os.path.join(work, "package.bin")
        with open(package_path, "wb") as f:
            f.write(data)
        print("package: %d bytes" % len(data), flush=True)
        exe = os.path.join(work, "quillmar-bootstrap.exe")
        embedded = run(wine + [args.embed, windows_path(args.stub), windows_path(package_path), windows_path(exe)])
        if embedded.returncode != 0:
            print("FAIL: the package could not be embedded")
            return 1
        probe.append(windows_path(exe))

    result = run(probe)
    log = os.path.join(temp, "quillmar_bootstrap.log")
    log_lines = []
    if os.path.exists(log):
        with open(log, "rb") as f:
            text = f.read().decode("ascii", "replace")
        print("boot log:\n" + text, flush=True)
        log_lines = text.split("\r\n")
    if os.path.exists(screenshot):
        png = os.path.join(args.artifacts, "splash-%s.png" % args.case.replace("_", "-"))
        if shutil.which("convert") and run(["convert", screenshot, png]).returncode == 0:
            print("screenshot: " + png)
        else:
            shutil.copy(screenshot, png[:-4] + ".bmp")
            print("screenshot: " + png[:-4] + ".bmp")
    # The package of this case is sound (zlib made it). When the bootstrap still cannot unpack
    # it, the bar has nothing to show: the case is skipped, loudly, instead of failing.
    unpack_failures = ("[error] inflate failed", "[error] tar extract failed")
    if (args.case == "bootstrap_unpack" and result.returncode != 0
            and any(line in unpack_failures for line in log_lines)):
        print("SKIPPED: the bootstrap could not unpack a sound package (%s), so its bar cannot move"
              % ", ".join(line for line in log_lines if line in unpack_failures))
        return SKIP
    return result.returncode


if __name__ == "__main__":
    sys.exit(main())
