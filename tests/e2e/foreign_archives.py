"""Archives made by common tar writers (GNU tar, bsdtar) from one source tree, for the tests
that check that the bootstrap unpacks them exactly as GNU tar does, or refuses them.

The tree holds what such archives carry beyond plain ustar: names of more than 100 bytes that
no prefix split holds, paths of more than 256 bytes, Chinese names of 35 characters, deep
directories, an empty directory, empty and block-sized files, and hard links (which the writers
store as link members naming the first name, long ones in a GNU long link or a pax linkpath).
"""

import os
import shutil
import subprocess

CHINESE_35 = "中" * 20 + "文件名称测试用例的三十五个字符" + ".txt"

# Label, command line that writes the archive of the current directory's `names` to stdout.
WRITERS = [
    ("gnutar_gnu", ["tar", "--format=gnu"]),
    ("gnutar_pax", ["tar", "--format=pax"]),
    ("gnutar_posix", ["tar", "--format=posix"]),
    ("gnutar_ustar_short", ["tar", "--format=ustar"]),
    ("gnutar_oldgnu", ["tar", "--format=oldgnu"]),
    ("bsdtar_pax", ["bsdtar", "--format=pax"]),
    ("bsdtar_ustar_short", ["bsdtar", "--format=ustar"]),
    ("bsdtar_gnutar", ["bsdtar", "--format=gnutar"]),
    ("bsdtar_restricted_pax", ["bsdtar", "--format=paxr"]),
    ("bsdtar_v7_short", ["bsdtar", "--format=v7"]),
]


def available(writer):
    return shutil.which(writer[1][0]) is not None


def make_tree(root, installer=None, short_names_only=False):
    """Writes the source tree; with `short_names_only` only names that plain ustar holds."""
    def write(name, data):
        path = os.path.join(root, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)

    os.makedirs(root, exist_ok=True)
    if installer is not None:
        write("QuillmarInstaller.exe", installer)
    write("readme.txt", b"plain\n" * 100)
    write("empty.bin", b"")
    write("block.bin", bytes(range(256)) * 2)
    write("数据/配置/设置.ini", "键=值\n".encode("utf-8") * 30)
    write("a/b/c/d/e/deep.txt", b"deep")
    os.makedirs(os.path.join(root, "empty-directory"), exist_ok=True)
    write("p" * 99 + "/" + "n" * 100, b"prefix split")

    def link(existing, name):
        path = os.path.join(root, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        os.link(os.path.join(root, existing), path)

    link("block.bin", "a/b/block-again.bin")
    if not short_names_only:
        write("n" * 150, b"long single name")
        link("n" * 150, "d" * 120 + "/" + "l" * 120)
        write(CHINESE_35, "三十五个汉字".encode("utf-8"))
        write("/".join(["长目录名称" + str(i) * 20 for i in range(4)]) + "/" + "f" * 120 + ".dat", os.urandom(3000))
        write("d" * 120 + "/" + "e" * 120 + "/" + "g" * 120, b"x" * 5000)


def top_names(root):
    return sorted(os.listdir(root))


def write_archive(writer, root):
    """The archive bytes of `root`'s contents (names relative to it, without "./")."""
    command = writer[1] + ["-cf", "-", "-C", root] + top_names(root)
    env = dict(os.environ, LC_ALL="C.UTF-8")
    return subprocess.run(command, check=True, stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=env).stdout


def tree_of(root):
    """Regular files (with content) and directories under `root`, relative with '/'."""
    entries = {}
    for directory, subdirectories, files in os.walk(root):
        for name in subdirectories:
            path = os.path.join(directory, name)
            if not os.path.islink(path):
                entries[os.path.relpath(path, root) + "/"] = None
        for name in files:
            path = os.path.join(directory, name)
            if os.path.isfile(path) and not os.path.islink(path):
                with open(path, "rb") as f:
                    entries[os.path.relpath(path, root)] = f.read()
    return entries
