"""Reads a CSV file as a spreadsheet would and prints its cells for the export tests.

Python's csv module, with the file's own conventions: UTF-8 with a byte-order mark, ';' between
fields. One output line per row; its cells as hexadecimal UTF-8, separated by blanks (an empty
cell is '-'), so that nothing inside a cell can be taken for a separator.
"""
import csv
import sys

with open(sys.argv[1], encoding="utf-8-sig", newline="") as f:
    for row in csv.reader(f, delimiter=";", strict=True):
        print(" ".join(cell.encode("utf-8").hex() or "-" for cell in row))
