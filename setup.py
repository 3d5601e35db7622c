"""Builds and installs the Python module molvane from this source tree, offline:

    /usr/bin/python3 -m venv --system-site-packages VENV
    VENV/bin/pip install --no-build-isolation .

The compiled part is built by CMake (the project's own build, with the Python module switched on) in
build/python-module, or in $MOLVANE_PYTHON_BUILD_DIR (with more configure arguments from
$MOLVANE_PYTHON_CMAKE_ARGS); setuptools' own files go beside it, so that the source tree gains nothing but
that folder.
"""

import os
import shutil
import subprocess
import sys

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

ROOT = os.path.dirname(os.path.abspath(__file__))
BUILD_DIR = os.path.abspath(os.environ.get("MOLVANE_PYTHON_BUILD_DIR", os.path.join(ROOT, "build", "python-module")))


class CMakeExtension(Extension):
    def __init__(self, name):
        super().__init__(name, sources=[])


class CMakeBuild(build_ext):
    def build_extension(self, ext):
        cmake_build = os.path.join(BUILD_DIR, "cmake")
        configure = [
            "cmake", "-S", ROOT, "-B", cmake_build,
            "-DCMAKE_BUILD_TYPE=Release",
            "-DBUILD_TESTING=OFF",
            "-DTRUVIK_PYTHON=ON",
            "-DCMAKE_POSITION_INDEPENDENT_CODE=ON",
            f"-DPython_EXECUTABLE={sys.executable}",
        ] + os.environ.get("MOLVANE_PYTHON_CMAKE_ARGS", "").split()
        jobs = os.environ.get("CMAKE_BUILD_PARALLEL_LEVEL", str(min(8, os.cpu_count() or 1)))
        subprocess.run(configure, check=True, stdout=subprocess.DEVNULL)
        subprocess.run(["cmake", "--build", cmake_build, "--target", "molvane_python", "-j", jobs], check=True)
        built = os.path.join(cmake_build, "python", os.path.basename(self.get_ext_filename(ext.name)))
        target = self.get_ext_fullpath(ext.name)
        os.makedirs(os.path.dirname(target), exist_ok=True)
        shutil.copyfile(built, target)


setup(
    name="molvane",
    version="1.0.0",
    description="An exact weighted MaxSAT solver",
    packages=["molvane"],
    package_dir={"": "python"},
    ext_modules=[CMakeExtension("molvane._molvane")],
    cmdclass={"build_ext": CMakeBuild},
    options={
        "build": {"build_base": os.path.join(BUILD_DIR, "setuptools")},
        "egg_info": {"egg_base": BUILD_DIR},
    },
    python_requires=">=3.9",
    zip_safe=False,
)
