"""The Linux libraries as a user's system loads them: each needs only glibc and the one
library its kind of host has (no GL library for the plugin, which lives in its host's GL;
libEGL for the filter, which makes its own context; libobs for the OBS module), no C++
runtime or GLEW of the system, and only the entry points are exported. The libraries users
download (scripts/test-shipped: FFGL_PLUGIN, FREI0R_FILTER and OBS_FRONT_MODULE name them,
the OBS module among them) also need no glibc newer than the one their INSTALL.txt names.
Arguments: the plugin, the filter, the folder of the
install texts."""
import os
import re
import subprocess
import sys
import unittest

PLUGIN, FILTER, INSTALL_TEXTS = sys.argv[1:4]
SHIPPED = all(os.environ.get(name) for name in ("FFGL_PLUGIN", "FREI0R_FILTER", "OBS_FRONT_MODULE"))
GLIBC = {"libc.so.6", "libm.so.6", "libdl.so.2", "libpthread.so.0", "librt.so.1",
         "ld-linux-x86-64.so.2"}


def objdump(*arguments):
    return subprocess.run(["objdump", *arguments], check=True, capture_output=True,
                          text=True).stdout


def needed(library):
    return set(re.findall(r"^\s*NEEDED\s+(\S+)", objdump("-p", library), re.M))


def symbol_versions(library):
    return set(re.findall(r"\((\w+?)_([\d.]+)\)", objdump("-T", library)))


def version_key(text):
    return tuple(int(part) for part in text.split("."))


def named_glibc(install_text):
    with open(f"{INSTALL_TEXTS}/{install_text}") as file:
        found = re.search(r"glibc ([\d.]+) or later", file.read())
    return found and found.group(1)


class LinuxLibraries(unittest.TestCase):
    # library, the library its hosts have, its install text, its entry points. Built here,
    # the OBS module links the system's C++ runtime, as OBS's own modules do; the shipped one
    # carries its own like the others.
    CASES = [
        (os.environ.get("FFGL_PLUGIN") or PLUGIN, set(), "ffgl-linux.txt",
         r"plugMain|SetLogCallback"),
        (os.environ.get("FREI0R_FILTER") or FILTER, {"libEGL.so.1"}, "frei0r-linux.txt",
         r"f0r_\w+"),
    ]
    if SHIPPED:
        CASES.append((os.environ["OBS_FRONT_MODULE"], {"libobs.so.0"}, "obs-linux.txt",
                      r"obs_module_\w+"))

    def test_needed_libraries_are_glibc_and_the_hosts(self):
        for library, host, _, _ in self.CASES:
            with self.subTest(library=library):
                self.assertLessEqual(needed(library), GLIBC | host)
                self.assertTrue(needed(library) & {"libc.so.6"})

    def test_every_needed_library_is_found(self):
        for library, _, _, _ in self.CASES:
            with self.subTest(library=library):
                listing = subprocess.run(["ldd", library], check=True, capture_output=True,
                                         text=True).stdout
                self.assertNotIn("not found", listing)

    def test_no_versioned_symbol_outside_glibc(self):
        # GLIBCXX_, CXXABI_ or GCC_ would mean the system's C++ runtime is needed.
        for library, _, _, _ in self.CASES:
            with self.subTest(library=library):
                self.assertEqual({name for name, _ in symbol_versions(library)}, {"GLIBC"})

    def test_only_the_entry_points_are_exported(self):
        for library, _, _, entry_points in self.CASES:
            with self.subTest(library=library):
                listing = subprocess.run(["nm", "-D", "--defined-only", library], check=True,
                                         capture_output=True, text=True).stdout
                names = [line.split()[-1] for line in listing.splitlines() if line.strip()]
                self.assertTrue(names)
                for name in names:
                    self.assertRegex(name, rf"^({entry_points})$")


@unittest.skipUnless(SHIPPED, "built here against this machine's glibc and libstdc++; "
                     "scripts/test-shipped checks the shipped libraries")
class ShippedLibraries(unittest.TestCase):
    CASES = LinuxLibraries.CASES

    def test_install_text_names_the_lowest_glibc_it_runs_on(self):
        for library, _, install_text, _ in self.CASES:
            with self.subTest(library=library):
                highest = max((v for name, v in symbol_versions(library) if name == "GLIBC"),
                              key=version_key)
                self.assertEqual(named_glibc(install_text), highest)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
