#!/usr/bin/env python3
"""The INI reference of the settings tests: Python's configparser.

  ini_tool.py dump FILE         prints "section|key|value" for every key (keys as configparser folds them)
  ini_tool.py write FILE INPUT  writes FILE from the "section|key|value" lines of INPUT
"""
import configparser
import sys


def parser():
    # No interpolation: values are taken literally, as the program's reader takes them.
    return configparser.ConfigParser(interpolation=None)


def dump(path):
    config = parser()
    with open(path, encoding="utf-8") as source:
        config.read_file(source)
    for section in config.sections():
        for key, value in config.items(section):
            print(f"{section}|{key}|{value}")


def write(path, input_path):
    config = parser()
    with open(input_path, encoding="utf-8") as lines:
        for line in lines:
            line = line.rstrip("\n")
            if not line:
                continue
            section, key, value = line.split("|", 2)
            if not config.has_section(section):
                config.add_section(section)
            config.set(section, key, value)
    with open(path, "w", encoding="utf-8") as target:
        config.write(target)


if __name__ == "__main__":
    if len(sys.argv) == 3 and sys.argv[1] == "dump":
        dump(sys.argv[2])
    elif len(sys.argv) == 4 and sys.argv[1] == "write":
        write(sys.argv[2], sys.argv[3])
    else:
        sys.exit(__doc__)
