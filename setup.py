"""The Python module's build: the extension and the programs it starts
(zevivad-worker, zevivad-sweep) made by the project's own CMake, not a
second build of the sources, and put into the package; the version is the
programs', read from CMakeLists.txt."""

import os
import re
import shutil
import subprocess
import sys

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

HERE = os.path.dirname(os.path.abspath(__file__))
# The programs the module starts, which it finds in its own _bin.
PROGRAMS = ["zevivad-worker", "zevivad-sweep"]


def version():
    with open(os.path.join(HERE, "CMakeLists.txt"), encoding="utf-8") as f:
        return re.search(r"project\(zevivad VERSION ([0-9.]+)", f.read()).group(1)


class CMakeBuild(build_ext):
    """Configures and builds the targets with CMake in the build's own
    directory, then copies them into the package being built."""

    def build_extension(self, ext):
        build = os.path.abspath(os.path.join(self.build_temp, "cmake"))
        os.makedirs(build, exist_ok=True)
        subprocess.run(["cmake", "-S", HERE, "-B", build, "-DCMAKE_BUILD_TYPE=Release",
                        "-DZEVIVAD_PYTHON=" + sys.executable], check=True)
        jobs = str(len(os.sched_getaffinity(0)))
        subprocess.run(["cmake", "--build", build, "-j", jobs, "--target", "_zevivad", *PROGRAMS], check=True)
        target = os.path.dirname(os.path.abspath(self.get_ext_fullpath(ext.name)))
        os.makedirs(target, exist_ok=True)
        built = os.path.join(build, "python", "zevivad")
        for name in os.listdir(built):
            if name.startswith("_zevivad") and name.endswith(".so"):
                shutil.copy2(os.path.join(built, name), os.path.join(target, name))
        programs = os.path.join(target, "_bin")
        os.makedirs(programs, exist_ok=True)
        for program in PROGRAMS:
            shutil.copy2(os.path.join(build, program), os.path.join(programs, program))


setup(version=version(), ext_modules=[Extension("zevivad._zevivad", sources=[])], cmdclass={"build_ext": CMakeBuild})
