"""The shipped libraries keep to OpenGL 4.1 core, the ceiling of every Mac: each GL function
their code calls (GLEW's pointers and the GL 1.1 functions, as the object files reference
them) is core in 4.1 or earlier by the Khronos core header, except the few asked for only
when the context offers more; and every shader of theirs is "#version 410 core" with no
#extension. Mesa's version override cannot show this: it lowers the version the context
reports, yet still runs 4.2+ calls and compiles #version 420 shaders.
Arguments: the build folder, the source folder, the Khronos glcorearb.h."""
import os
import re
import subprocess
import sys
import unittest

BUILD, SOURCE, CORE_HEADER = sys.argv[1:4]
CEILING = (4, 1)
# Newer calls made only when the context says it has them: function -> where and when.
GUARDED = {
    "glGetTextureParameteriv": "fx/HostFrame.cpp, only when the context reports 4.5 or "
                               "lists ARB_direct_state_access (ffgl/ContextFeatures.cpp)",
}
# The code that goes into the plugin and the filter (the host, tests and benchmarks don't).
NOT_SHIPPED = ("tests", "host", "bench")


def core_versions():
    """{function: (major, minor)} of the core profile's version blocks."""
    versions, current = {}, None
    with open(CORE_HEADER) as header:
        for line in header:
            block = re.match(r"#ifndef GL_VERSION_(\d)_(\d)\b", line)
            if block:
                current = (int(block.group(1)), int(block.group(2)))
            elif line.startswith("#endif /* GL_VERSION_"):
                current = None
            elif current:
                function = re.match(r"GLAPI .*APIENTRY (gl\w+) ?\(", line)
                if function:
                    versions.setdefault(function.group(1), current)
    return versions


def shipped(path):
    return path.split(os.sep)[0] not in NOT_SHIPPED


def called_functions():
    """GL functions the shipped object files reference: GLEW's pointers and direct calls."""
    objects = []
    for folder, _, files in os.walk(BUILD):
        relative = os.path.relpath(folder, BUILD)
        if shipped(relative) and "CMakeFiles" in relative:
            objects += [os.path.join(folder, f) for f in files if f.endswith(".o")]
    listing = subprocess.run(["nm", "-u", *objects], check=True, capture_output=True,
                             text=True).stdout
    called = set()
    for name in re.findall(r"^\s+U (\S+)$", listing, re.M):
        if name.startswith("__glew"):
            called.add("gl" + name[len("__glew"):])
        elif re.match(r"gl[A-Z]", name):
            called.add(name)
    return called, len(objects)


class GLCeiling(unittest.TestCase):
    def test_every_called_function_is_core_by_4_1(self):
        versions = core_versions()
        self.assertIn("glTexStorage2D", versions)  # the header is read right: a 4.2 call
        self.assertEqual(versions["glTexStorage2D"], (4, 2))
        called, objects = called_functions()
        self.assertGreater(objects, 10)
        self.assertIn("glDrawArrays", called)
        for function in sorted(called):
            with self.subTest(function=function):
                self.assertIn(function, versions, "not in the core profile")
                if function not in GUARDED:
                    self.assertLessEqual(versions[function], CEILING,
                                         "needs GL %d.%d" % versions[function])

    def test_the_load_requires_every_function_called_unguarded(self):
        # GLEW's load is taken only when these resolved; one missing from the list would
        # be called through a null pointer in a context that lacks it.
        with open(os.path.join(SOURCE, "platform", "GLEntryPoints.cpp")) as file:
            required = set(re.findall(r"\b(gl\w+) != nullptr", file.read()))
        self.assertIn("glCreateProgram", required)
        called, _ = called_functions()
        versions = core_versions()
        for function in sorted(called - set(GUARDED)):
            if versions.get(function, (1, 0)) > (1, 1):  # 1.0 and 1.1 come from GLCore11.cpp
                with self.subTest(function=function):
                    self.assertIn(function, required, "not required by GLEW's load")

    def test_shaders_are_glsl_410_core(self):
        shaders = []
        for folder, _, files in os.walk(SOURCE):
            relative = os.path.relpath(folder, SOURCE)
            if shipped(relative) and not relative.startswith("build"):
                shaders += [os.path.join(folder, f) for f in files if f.endswith(".glsl")]
        self.assertGreater(len(shaders), 10)
        for shader in shaders:
            with self.subTest(shader=os.path.relpath(shader, SOURCE)):
                with open(shader) as file:
                    text = file.read()
                for version in re.findall(r"^\s*#\s*version\b.*$", text, re.M):
                    self.assertEqual(version.strip(), "#version 410 core")
                self.assertNotRegex(text, r"(?m)^\s*#\s*extension\b")


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
