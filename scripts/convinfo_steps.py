#!/usr/bin/env python3
"""Writes or checks the step files of the conversion-information folders (convinfo/).

A step file moves the bytes and bit fields of one knot's memory layout to the next knot's. Its
moves come from two sources that must agree with it: the parameter map (params/maps/*.map, the
addresses of the older layout) and the version-10 form's version adaptation (where a parameter
lives from a firmware feature on), listed in LAYOUT_CHANGES below. Every byte that no change
touches keeps its place; a parameter that moves becomes a move from its map address to its new
one; bytes that a new parameter fills are left to the knot's default file (or the plug-in).

  scripts/convinfo_steps.py --check   exits 1 and names the files that differ
  scripts/convinfo_steps.py --write   rewrites them
  --cli PATH/vantor-cli                also checks every move against the map as the program's
                                       form lays it out for the two knots' versions
"""
import argparse
import pathlib
import subprocess
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent
IMAGE_LENGTH = 4096

# The version-10 form's layout changes, per step file (with --cli checked against the program's own
# layout of the knots' versions). "move": the parameter's bits move to a new
# address ("to"), into the bits of "mask_to" when given (else the same bits). "new": bytes that the
# new layout uses for a value the plug-in computes from the named old parameter; they are not
# copied. "overlay": a map laid over "map" for this panel kind. "other_types": rows of the map that this panel
# type never shows (the form lays them out only for other types), so their bytes are free here.
LAYOUT_CHANGES = {
    "ConvInfoGPRS/30107to30201.ini": {
        "map": "ParamWLe10.map",
        "versions": ("S3.01.07", "S3.02.01"),
        "title": "feature 8: the battery type moves to 682, the no-motion time-out becomes minutes at 683",
        "other_types": ["ZoAlaConf"],  # a zone column of type-15 panels only
        "changes": [
            {"kind": "move", "row": "FaBatType", "to": 682},
            {"kind": "new", "from_row": "GeNMTiOut", "bytes": (683, 2)},
        ],
    },
    "ConvInfoTavu/50000to50209.ini": {
        "map": "ParamWLe10.map",
        "versions": ("S5.00.00", "S5.02.09"),
        "overlay": "ParamWLe10Pel.map",
        "title": "feature 32: quick registration moves from bit 2 of 676 to bit 0 of 685",
        "other_types": ["ZoAlaConf"],  # a zone column of type-15 panels only
        "changes": [
            {"kind": "move", "row": "SyAutoReg", "to": 685, "mask_to": "00000001"},
        ],
    },
}


def read_map(name, overlay=None):
    """Rows of a map in the parameter image: name -> (address, mask text, kind, length, items, offset).
    An overlay's rows replace the map's rows of the same name (a row of no image removes it)."""
    rows = read_rows(name)
    if overlay:
        for row_name, row in read_rows(overlay).items():
            if row is None:
                rows.pop(row_name, None)
            else:
                rows[row_name] = row
    return {n: r for n, r in rows.items() if r is not None}


def read_rows(name):
    rows = {}
    for line in (ROOT / "params" / "maps" / name).read_text(encoding="utf-8").splitlines():
        if not line.startswith("| `"):
            continue
        cells = [c.strip() for c in line.strip().strip("|").split("|")]
        address = cells[2]
        if not address.isdigit():  # another image (or none)
            rows[cells[0].strip("`")] = None
            continue
        count, offset = 1, 0
        if cells[9]:
            count_text, offset_text = cells[9].split("×")
            count, offset = int(count_text), int(offset_text)
        rows[cells[0].strip("`")] = (int(address), cells[3], cells[4], int(cells[5] or 0), count, offset)
    return rows


def bytes_of(row):
    """The image bytes a row may occupy (string rows their length; others at least one byte)."""
    address, mask, kind, length, count, offset = row
    width = 1 if mask else max(1, length if kind.startswith("S") else (length + 1) // 2)
    return {address + item * offset + k for item in range(count) for k in range(width)}


def generate(path, layout):
    rows = {n: r for n, r in read_map(layout["map"], layout.get("overlay")).items() if n not in layout.get("other_types", [])}
    kept = set(range(IMAGE_LENGTH))
    bit_moves = []
    for change in layout["changes"]:
        if change["kind"] == "move":
            row = rows[change["row"]]
            address, mask = row[0], row[1]
            if not mask:
                raise SystemExit(f"{path}: {change['row']} is not a bit field")
            mask_to = change.get("mask_to", mask)
            others = {n: r for n, r in rows.items() if n != change["row"]}
            if not any(bytes_of(r) & {address} for r in others.values()):
                kept.discard(address)  # nothing else lives in the old byte
            if not any(bytes_of(r) & {change["to"]} for r in others.values()):
                kept.discard(change["to"])  # the rest of a byte of its own comes from the default file
            bit_moves.append((address, change["to"], int(mask, 2), int(mask_to, 2), change["row"]))
        else:
            first, size = change["bytes"]
            if change["from_row"] not in rows:
                raise SystemExit(f"{path}: no row {change['from_row']} in {layout['map']}")
            kept -= set(range(first, first + size))
    # A destination must be free in the old layout, or the move would overwrite a parameter.
    for source, destination, mask, mask_to, name in bit_moves:
        for other, row in rows.items():
            if other != name and destination in bytes_of(row) and (not row[1] or int(row[1], 2) & mask_to):
                raise SystemExit(f"{path}: bits {mask_to:08b} of byte {destination} are used by {other} in the old layout")
    for first, size in [c["bytes"] for c in layout["changes"] if c["kind"] == "new"]:
        for other, row in rows.items():
            if bytes_of(row) & set(range(first, first + size)):
                raise SystemExit(f"{path}: byte {first}..{first + size - 1} is used by {other} in the old layout")
    maps = " and ".join(f"params/maps/{m}" for m in [layout["map"], layout.get("overlay")] if m)
    lines = [f"; Written by scripts/convinfo_steps.py from {maps}; do not edit.",
             f"; {layout['title']}"]
    start = None
    for address in range(IMAGE_LENGTH + 1):
        inside = address in kept
        if inside and start is None:
            start = address
        elif not inside and start is not None:
            lines += ["", f"[{start}]", f"Address={start}", f"Size={address - start}"]
            start = None
    for source, destination, mask, mask_to, name in bit_moves:
        lines += ["", f"; {name}", f"[{source}]", f"Address={destination}", f"Mask=0x{mask:02X}"]
        if mask_to != mask:
            lines.append(f"MaskOut=0x{mask_to:02X}")
    return "\n".join(lines) + "\n"


def laid_out_row(cli, version, row):
    """(address, mask) of a ParamWLe10 row as the program's form lays the map out for a version."""
    out = subprocess.run([cli, "maps", "ParamWLe10", "--overlay-for", "10", version],
                         check=True, capture_output=True, text=True).stdout
    for line in out.splitlines():
        cells = [c.strip() for c in line.split("|")]
        if len(cells) > 4 and cells[1] == f"`{row}`":
            return int(cells[3]), cells[4]
    raise SystemExit(f"vantor-cli maps lists no row {row} for {version}")


def check_against_form(cli, relative, layout):
    """Each move starts where the older knot's layout keeps the row and ends where the newer one does."""
    problems = []
    old, new = layout["versions"]
    for change in [c for c in layout["changes"] if c["kind"] == "move"]:
        row = change["row"]
        before, after = laid_out_row(cli, old, row), laid_out_row(cli, new, row)
        expected_from = read_map(layout["map"], layout.get("overlay"))[row][:2]
        expected_to = (change["to"], change.get("mask_to", expected_from[1]))
        if before != expected_from:
            problems.append(f"{relative}: {row} is at {before} for {old}, the step moves it from {expected_from}")
        if after != expected_to:
            problems.append(f"{relative}: {row} is at {after} for {new}, the step moves it to {expected_to}")
    return problems


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    group = parser.add_mutually_exclusive_group(required=True)
    group.add_argument("--check", action="store_true")
    group.add_argument("--write", action="store_true")
    parser.add_argument("--cli", help="vantor-cli, to check the moves against the form's layout")
    args = parser.parse_args()
    differing = []
    for relative, layout in LAYOUT_CHANGES.items():
        path = ROOT / "convinfo" / relative
        text = generate(relative, layout)
        if args.write:
            path.write_text(text, encoding="utf-8")
        elif not path.exists() or path.read_text(encoding="utf-8") != text:
            differing.append(relative)
    for relative in differing:
        print(f"convinfo/{relative} disagrees with the maps and layout changes; run scripts/convinfo_steps.py --write")
    problems = []
    if args.cli:
        for relative, layout in LAYOUT_CHANGES.items():
            problems += check_against_form(args.cli, relative, layout)
    for problem in problems:
        print(problem)
    return 1 if differing or problems else 0


if __name__ == "__main__":
    sys.exit(main())
