"""pip install of a copy of the source tree into a virtual environment with
Debian's packages, as the README says, then an import and a run from
outside the tree: the run's scratch file is zevivad's own.

    python3 pip_install.py SOURCE_DIR ZEVIVAD_BINARY DECK
"""

import os
import shutil
import subprocess
import sys
import tempfile


def copy_of(source, into):
    """The tree's files as a checkout has them: git's list where there is one, else every file but
    the build directories'."""
    try:
        listed = subprocess.run(["git", "-C", source, "ls-files", "-z"], capture_output=True, check=True).stdout
        names = [n for n in listed.decode().split("\0") if n]
    except (OSError, subprocess.CalledProcessError):
        names = None
    if not names:
        skip = shutil.ignore_patterns("build*", ".git", "node_modules", "__pycache__")
        shutil.copytree(source, into, ignore=skip)
        return
    for name in names:
        target = os.path.join(into, name)
        os.makedirs(os.path.dirname(target), exist_ok=True)
        if os.path.isfile(os.path.join(source, name)):
            shutil.copy2(os.path.join(source, name), target)


def main():
    source, zevivad, deck = sys.argv[1:4]
    with tempfile.TemporaryDirectory(prefix="zevivad-pip-") as work:
        tree = os.path.join(work, "tree")
        copy_of(source, tree)
        venv = os.path.join(work, "venv")
        subprocess.run(["/usr/bin/python3", "-m", "venv", "--system-site-packages", venv], check=True)
        python = os.path.join(venv, "bin", "python")
        subprocess.run([python, "-m", "pip", "install", "--no-build-isolation", "--no-index", "-q", tree],
                       check=True)
        # From outside the tree, with nothing of the build on the paths.
        outside = os.path.join(work, "elsewhere")
        os.makedirs(outside)
        shutil.copy(deck, os.path.join(outside, "ship.dat"))
        env = {k: v for k, v in os.environ.items() if k not in ("PYTHONPATH", "ZEVIVAD_BIN")}
        script = ("import zevivad, sys\n"
                  "r = zevivad.run(zevivad.Deck.read('ship.dat'))\n"
                  "sys.stdout.buffer.write(r.scratch)\n"
                  "sys.stderr.write(zevivad.__version__ + ' ' + zevivad.__file__)\n")
        done = subprocess.run([python, "-c", script], cwd=outside, env=env, capture_output=True, check=True)
        version, where = done.stderr.decode().split()
        assert where.startswith(venv), where
        ran = subprocess.run([zevivad], cwd=outside, input=b"ship.dat\n", capture_output=True, check=True)
        with open(os.path.join(outside, "ZEVIVAD.TMP"), "rb") as f:
            assert done.stdout == f.read(), "the module's scratch file is not zevivad's"
        programs = subprocess.run([zevivad, "--version"], capture_output=True).stdout.decode()
        assert version in programs, (version, programs)
        print("pip install: zevivad", version, "imported from", where)


main()
