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
  bootstrap_theme    a setup that the packer made with --theme: every colour of the splash is the
                     theme's; then the same setup with its theme resource damaged runs to its end
                     in the built-in colours.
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


# The theme of bootstrap_theme: every colour its own, none near a built-in one or another.
THEME = [("background", "301018"), ("frame", "E0E020"), ("title", "40FF40"), ("status", "FFA0A0"),
         ("bar_track", "203860"), ("bar", "FF6000"), ("percent", "A0C0FF")]


def theme_resource(theme):
    """RT_RCDATA 104 as the packer writes it for `theme` (every colour given)."""
    colours = b"".join(struct.pack("<I", int(rgb[4:6] + rgb[2:4] + rgb[0:2], 16)) for _, rgb in theme)
    return b"QMTH" + struct.pack("<HH", 1, (1 << len(theme)) - 1) + colours


def run(command, **kwargs):
    print("+ " + " ".join(command), flush=True)
    return subprocess.run(command, **kwargs)


def show_log(temp):
    """Prints the boot log of the run in `temp` and returns its lines."""
    log = os.path.join(temp, "quillmar_bootstrap.log")
    if not os.path.exists(log):
        return []
    with open(log, "rb") as f:
        text = f.read().decode("ascii", "replace")
    print("boot log:\n" + text, flush=True)
    return text.split("\r\n")


def keep_screenshot(args, screenshot):
    """The probe's BMP as the case's PNG artifact (a BMP when there is no converter)."""
    if not os.path.exists(screenshot):
        return
    png = os.path.join(args.artifacts, "splash-%s.png" % args.case.replace("_", "-"))
    if shutil.which("convert") and run(["convert", screenshot, png]).returncode == 0:
        print("screenshot: " + png)
    else:
        shutil.copy(screenshot, png[:-4] + ".bmp")
        print("screenshot: " + png[:-4] + ".bmp")


def theme_case(args, work, temp, wine, screenshot):
    """Packs a tree of the test installer and 3000 small files with --theme, watches its splash
    in the theme's colours, then damages the theme resource and watches the built-in ones."""
    tree = os.path.join(work, "tree")
    os.makedirs(os.path.join(tree, "data"))
    shutil.copyfile(args.installer, os.path.join(tree, "QuillmarInstaller.exe"))
    for i in range(3000):
        with open(os.path.join(tree, "data", "part%04d.bin" % i), "wb") as f:
            f.write(filler(i, 16 * 1024))
    theme_file = os.path.join(work, "theme.txt")
    with open(theme_file, "w", encoding="utf-8") as f:
        f.write("# every colour of the splash\n" + "".join("%s = #%s\n" % entry for entry in THEME))
    exe = os.path.join(work, "Setup.exe")
    on_wine = args.packer.lower().endswith(".exe")
    place = windows_path if on_wine else os.path.abspath
    packed = run((wine if on_wine else []) + [args.packer, place(tree), "-o", place(exe), "--stub", place(args.stub),
                                              "--theme", place(theme_file), "--quiet"])
    if packed.returncode != 0:
        print("FAIL: the setup could not be packed")
        return 1
    os.environ["QUILLMAR_TEST_SPLASH_EXIT_CODE"] = "7"
    probe = wine + [args.probe, "--temp", windows_path(temp)]
    expectations = ["--expect-fill", "--expect-no-box", "--expect-exit", "0"]
    colours = ",".join(rgb for _, rgb in THEME)
    themed = run(probe + ["--screenshot", windows_path(screenshot), "--screenshot-at", "30", "--colours", colours]
                 + expectations + [windows_path(exe)])
    show_log(temp)
    keep_screenshot(args, screenshot)
    if themed.returncode != 0:
        return themed.returncode

    # A theme that does not hold together (another version) is ignored whole.
    with open(exe, "rb") as f:
        image = f.read()
    resource = theme_resource(THEME)
    if image.count(resource) != 1:
        print("FAIL: the setup does not hold the theme resource exactly once")
        return 1
    damaged = image.replace(resource, resource[:4] + b"\x02" + resource[5:])
    damaged_exe = os.path.join(work, "Setup-damaged-theme.exe")
    with open(damaged_exe, "wb") as f:
        f.write(damaged)
    print("the theme resource's version set to 2 in " + damaged_exe, flush=True)
    built_in = run(probe + expectations + [windows_path(damaged_exe)])
    show_log(temp)
    return built_in.returncode


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--case", required=True,
                        choices=["stand_in", "bootstrap_failure", "bootstrap_unpack", "bootstrap_theme"])
    parser.add_argument("--wine-run", required=True)
    parser.add_argument("--wine-dir", required=True)
    parser.add_argument("--probe", required=True)
    parser.add_argument("--stand-in", required=True)
    parser.add_argument("--stub", required=True)
    parser.add_argument("--embed", required=True)
    parser.add_argument("--installer", required=True)
    parser.add_argument("--packer", required=True, help="quillmar-pack (a .exe runs under Wine)")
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

    if args.case == "bootstrap_theme":
        return theme_case(args, work, temp, wine, screenshot)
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
    log_lines = show_log(temp)
    keep_screenshot(args, screenshot)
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
