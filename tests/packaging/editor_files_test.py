#!/usr/bin/env python3
"""The Kdenlive and Shotcut files against the plugin's own parameter table.

Usage: editor_files_test.py FFGL_RENDER PLUGIN PACKAGING_DIR

The plugin's table comes from `ffgl-render info` (what an FFGL host lists). The frei0r
filter takes each parameter as a number v in 0..1: a range gets min + v * (max - min), an
option of n labels gets label round(v * (n - 1)). Each editor file is read the way its
editor reads it, every value it would store is put through that mapping, and the result
must be the plugin's own value."""

import json
import math
import os
import re
import subprocess
import sys
import unittest
import xml.etree.ElementTree as ET

FFGL_RENDER, PLUGIN, PACKAGING = sys.argv[1:4]
PLUGIN = os.environ.get("FFGL_PLUGIN") or PLUGIN  # the shipped plugin: scripts/test-shipped
SERVICE = "frei0r.tesk_panedrop"


def plugin_parameters():
    """[{name, labels} | {name, min, max}] with "default" (a label or a number), in order."""
    text = subprocess.run([FFGL_RENDER, "info", PLUGIN], check=True, capture_output=True,
                          text=True).stdout
    lines = text.split("Parameters\n", 1)[1].splitlines()
    header = lines[0]
    starts = [header.index(column) for column in
              ("name", "display name", "type", "default", "range or options", "group")]
    parameters = []
    for line in lines[1:]:
        cells = [line[a:b].strip() for a, b in zip(starts, starts[1:] + [None])]
        name, _, kind, default, listed = cells[:5]
        if kind == "option":
            labels = [item.rsplit("=", 1)[0] for item in listed.split(", ")]
            parameters.append({"name": name, "labels": labels, "default": default})
        else:
            low, high = (float(x) for x in listed.split(".."))
            parameters.append({"name": name, "min": low, "max": high, "default": float(default)})
    return parameters


def effect_value(parameter, stored):
    """What the effect gets for the 0..1 value a client stores."""
    assert 0.0 <= stored <= 1.0, f"{parameter['name']}: stored value {stored} outside 0..1"
    if "labels" in parameter:
        return parameter["labels"][math.floor(stored * (len(parameter["labels"]) - 1) + 0.5)]
    return parameter["min"] + stored * (parameter["max"] - parameter["min"])


PLUGIN_PARAMETERS = plugin_parameters()


class KdenliveDescription(unittest.TestCase):
    def setUp(self):
        root = ET.parse(f"{PACKAGING}/kdenlive/frei0r_tesk_panedrop.xml").getroot()
        self.effect = root
        self.parameters = root.findall("parameter")

    def test_names_the_filter_and_every_parameter_in_order(self):
        self.assertEqual((self.effect.get("tag"), self.effect.get("id")), (SERVICE, SERVICE))
        self.assertEqual([p.get("name") for p in self.parameters],
                         [p["name"] for p in PLUGIN_PARAMETERS])
        self.assertEqual([p.findtext("name") for p in self.parameters],
                         [p["name"].replace("_", " ") for p in PLUGIN_PARAMETERS])

    def test_lists_store_values_that_pick_their_labels(self):
        for element, parameter in zip(self.parameters, PLUGIN_PARAMETERS):
            if element.get("type") != "list":
                continue
            with self.subTest(parameter["name"]):
                values = element.get("paramlist").split(";")
                shown = element.findtext("paramlistdisplay").split(",")
                self.assertEqual(len(values), len(shown))
                self.assertIn(element.get("default"), values)
                picked = [effect_value(parameter, float(v)) for v in values]
                if "labels" in parameter:
                    self.assertEqual(shown, parameter["labels"])
                    self.assertEqual(picked, parameter["labels"])
                else:  # a range of whole numbers offered as a list
                    for label, value in zip(shown, picked):
                        self.assertAlmostEqual(value, float(label), places=4)
                    self.assertEqual(shown[0], "%g" % parameter["min"])
                    self.assertEqual(shown[-1], "%g" % parameter["max"])
                default = effect_value(parameter, float(element.get("default")))
                if "labels" in parameter:
                    self.assertEqual(default, parameter["default"])
                else:
                    self.assertAlmostEqual(default, parameter["default"], places=4)

    def test_sliders_show_the_effects_numbers_or_percent_of_the_range(self):
        for element, parameter in zip(self.parameters, PLUGIN_PARAMETERS):
            if element.get("type") != "animated":
                continue
            with self.subTest(parameter["name"]):
                self.assertNotIn("labels", parameter)
                factor = float(element.get("factor"))
                low, high = float(element.get("min")), float(element.get("max"))
                # Kdenlive shows stored * factor and stores shown / factor.
                ends = [effect_value(parameter, low / factor), effect_value(parameter, high / factor)]
                if element.get("suffix") == "%":
                    self.assertEqual((low, high, factor), (0, 100, 100))
                    self.assertIn(f"is {parameter['min']:g},", element.findtext("comment"))
                    self.assertIn(f"is {parameter['max']:g}.", element.findtext("comment"))
                else:
                    self.assertAlmostEqual(ends[0], low, places=6)
                    self.assertAlmostEqual(ends[1], high, places=6)
                self.assertAlmostEqual(ends[0], parameter["min"], places=6)
                self.assertAlmostEqual(ends[1], parameter["max"], places=6)
                self.assertAlmostEqual(effect_value(parameter, float(element.get("default"))),
                                       parameter["default"], places=4)


class ShotcutFilter(unittest.TestCase):
    def setUp(self):
        folder = f"{PACKAGING}/shotcut/tesk_panedrop"
        with open(f"{folder}/parameters.js") as f:
            table = f.read()
        start = table.index("var parameters = ") + len("var parameters = ")
        self.table = json.loads(table[start:table.index("\n];", start) + 2])
        with open(f"{folder}/meta.qml") as f:
            self.meta = f.read()

    def test_table_is_the_plugins_in_its_units(self):
        self.assertEqual(len(self.table), len(PLUGIN_PARAMETERS))
        for row, parameter in zip(self.table, PLUGIN_PARAMETERS):
            with self.subTest(parameter["name"]):
                self.assertEqual(row["name"], parameter["name"])
                if "labels" in parameter:
                    self.assertEqual(row["labels"], parameter["labels"])
                    self.assertEqual(row["labels"][row["default"]], parameter["default"])
                else:
                    self.assertEqual((row["min"], row["max"], row["default"]),
                                     (parameter["min"], parameter["max"], parameter["default"]))

    def test_metadata_names_the_service_and_keyframes_every_range(self):
        self.assertIn(f'mlt_service: "{SERVICE}"', self.meta)
        ranges = [p["name"] for p in PLUGIN_PARAMETERS if "labels" not in p]
        simple = re.search(r"simpleProperties: \[(.*?)\]", self.meta, re.S).group(1)
        self.assertEqual(re.findall(r'"(\w+)"', simple), ranges)
        self.assertEqual(re.findall(r'property: "(\w+)"', self.meta), ranges)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
