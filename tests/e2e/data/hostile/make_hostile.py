#!/usr/bin/env python3
"""Writes the hostile organisations of test_hostile.sh into the folder given, one subfolder per data set.

Reading stops at the first malformed pair or line, so each set keeps its killer for last:

wide/  nodes.txt with CR-only line ends: unit 2147483647 and a thousand children, among them -2147483648
       and -1, one pair more than the 1000 read. nodesD.txt with CR LF line ends: format directives in every
       text field, 4294967295 and 2147483648 standing for -1 and -2147483648, Cyrillic, Greek and CJK text,
       names of 64 bytes and more, a NUL byte inside a name, a description of a megabyte, then a line that
       breaks off, with the records of the last hundred units after it.
deep/  nodes.txt: a chain 980 deep from unit 1, a repeated identifier that would close a cycle, a cycle
       that never reaches the root, a dozen repeated identifiers that copy the chain until the assembly's
       placement limit refuses more, then a number a megabyte long. nodesD.txt starts with a byte-order
       mark, so no unit gets details.
"""
import os
import sys

MEGABYTE = 1 << 20

# Units whose budget passes the end-to-end test's filter ("Budget" > 1000000), in unit-table order.
FILTERED = [
    b"2147483647 Root_%s%n%x Head_%n%s%x 4294967295 2e9 -1e9 3.4e38 -0.5 Desc_%s%n%x Keys_%x%n%s",
    "2147483648 Минимум_%n_Отдел Ольга_%s 7 1.5e9 0 0 0 Описание_%x Достижения_%n".encode(),
    "4294967295 Ελληνικά_営業部_%s Ωμέγα_%x 9 1e9 0 0 0 δ_%n κ_%s".encode(),
]
WIDE_UNITS = 1000
LAST_DETAILED = 900


def wide_details():
    lines = list(FILTERED)
    for unit in range(1, WIDE_UNITS - 1):
        name = b"Unit_%d_%%s" % unit
        description = b"Text_%x"
        if unit == 5:
            name = ("A_name_of_more_than_sixty_four_bytes_that_the_search_field_cannot_hold_"
                    "Отдел_%s").encode()
        elif unit == 6:
            name = b"Nul\0Name_%n"
        elif unit == 7:
            description = b"Mega" + b"x" * MEGABYTE
        elif unit == 8:
            name = "Ünïcödé_Æøå_%n".encode()
        if unit == LAST_DETAILED + 1:
            # The staff field "%n" is no number: reading stops here.
            lines.append(b"%d Broken_line %%s %%n %%x" % unit)
        lines.append(b"%d %s Head_%%n 1 100 50 60 5 %s More_%%s" % (unit, name, description))
    return b"\r\n".join(lines) + b"\r\n"


def wide_nodes():
    children = [-2147483648, -1] + list(range(1, WIDE_UNITS - 1))
    pairs = [(2147483647, 0)] + [(child, 2147483647) for child in children]
    assert len(pairs) == WIDE_UNITS + 1
    return b"".join(b"%d %d\r" % pair for pair in pairs)


CHAIN = 980


def deep_nodes():
    pairs = [(1, 0)] + [(unit, unit - 1) for unit in range(2, CHAIN + 1)]
    # Unit 5 again, below unit 970, which lies below the first unit 5.
    pairs.append((5, 970))
    pairs += [(3001, 3002), (3002, 3001)]
    # Each copy of a chain unit below unit 3 places the chain beneath it once more.
    pairs += [(copy, 3) for copy in range(10, 130, 10)]
    text = b"".join(b"%d %d\n" % pair for pair in pairs)
    return text + b"9" * MEGABYTE + b" 1\n1000 1\n"


def deep_details():
    return "\ufeff1 Root Head 1 1 1 1 1 d k\n2 Second Head 1 1 1 1 1 d k\n".encode()


def write(folder, name, data):
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as file:
        file.write(data)


def main():
    out = sys.argv[1]
    write(os.path.join(out, "wide"), "nodes.txt", wide_nodes())
    write(os.path.join(out, "wide"), "nodesD.txt", wide_details())
    write(os.path.join(out, "deep"), "nodes.txt", deep_nodes())
    write(os.path.join(out, "deep"), "nodesD.txt", deep_details())


if __name__ == "__main__":
    main()
