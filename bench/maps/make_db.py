#!/usr/bin/env python3
"""A records database with over a thousand taxa for the map benchmark.

    make_db.py BRINDLE OUT.db [--occurrences N] [--copies C] [--seed S]

`brindle sample-db` knows 40 plants under some 125 names, about 50 taxa in an
export; an atlas has a page per taxon, so that is far too few pages. This
makes the sample database and then gives every taxon C - 1 clones: for each
of its list items (preferred name, German, English, synonym, recommended
name) new Taxon, Taxon_Version, Taxon_List_Item and Index_Taxon_Name rows
with keys of their own and the clone's number in the name ("Bellis perennis
var. 17", "Gänseblümchen 17"), each clone's items pointing to each other as
the original's do. Each occurrence then moves, with all its determinations,
to one of the C copies of its taxa, drawn with a fixed seed, so the records
and squares of a taxon are shared out among its copies.
"""
import argparse
import os
import random
import sqlite3
import subprocess

TABLE_PREFIX = {"Taxon": "BRNDMTX0", "Taxon_Version": "BRNDMTV0", "Taxon_List_Item": "BRNDMTL0"}
DIGITS = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ"


def make_key(prefix, number):
    """16 characters as the host's keys: 8 of prefix, 8 base-36 digits."""
    tail = ""
    for _ in range(8):
        tail = DIGITS[number % 36] + tail
        number //= 36
    return prefix + tail


def clone_taxa(db, copies):
    items = db.execute(
        "SELECT tli.Taxon_List_Item_Key, tli.Taxon_Version_Key, tli.Taxon_List_Version_Key, tli.Preferred_Name, "
        "tv.Taxon_Key, tv.Attribute, t.Item_Name, t.Authority, t.Language, "
        "itn.Taxon_List_Version_Key, itn.Actual_Name, itn.Common_Name, itn.Authority, itn.Preferred_Name, "
        "itn.Recommended_Taxon_List_Item_Key "
        "FROM Taxon_List_Item tli JOIN Taxon_Version tv ON tv.Taxon_Version_Key = tli.Taxon_Version_Key "
        "JOIN Taxon t ON t.Taxon_Key = tv.Taxon_Key "
        "JOIN Index_Taxon_Name itn ON itn.Taxon_List_Item_Key = tli.Taxon_List_Item_Key "
        "ORDER BY tli.Taxon_List_Item_Key").fetchall()
    # One number per original item and copy: the item's key, its version's and its taxon's share it.
    number = {}
    for copy in range(1, copies):
        for item in items:
            number[(item[0], copy)] = len(number) + 1

    def key(table, original_item, copy):
        return make_key(TABLE_PREFIX[table], number[(original_item, copy)])

    def latin(name, copy):
        return None if name is None else f"{name} var. {copy}"

    def plain(name, copy):
        return None if name is None else f"{name} {copy}"

    for copy in range(1, copies):
        for (item, _version, list_version, preferred, _taxon, attribute, item_name, authority, language,
             itn_list_version, actual, common, itn_authority, preferred_text, recommended) in items:
            named = latin if language == "la" else plain
            db.execute("INSERT INTO Taxon VALUES (?, ?, ?, ?)",
                       (key("Taxon", item, copy), named(item_name, copy), authority, language))
            db.execute("INSERT INTO Taxon_Version VALUES (?, ?, ?)",
                       (key("Taxon_Version", item, copy), key("Taxon", item, copy), attribute))
            db.execute("INSERT INTO Taxon_List_Item VALUES (?, ?, ?, ?)",
                       (key("Taxon_List_Item", item, copy), key("Taxon_Version", item, copy), list_version,
                        key("Taxon_List_Item", preferred, copy)))
            db.execute("INSERT INTO Index_Taxon_Name VALUES (?, ?, ?, ?, ?, ?, ?)",
                       (key("Taxon_List_Item", item, copy), itn_list_version, named(actual, copy),
                        plain(common, copy), itn_authority, latin(preferred_text, copy),
                        None if recommended is None else key("Taxon_List_Item", recommended, copy)))
    return {(item, copy): key("Taxon_List_Item", item, copy) for (item, copy) in number}


def spread_determinations(db, clones, copies, seed):
    rng = random.Random(seed)
    occurrences = [row[0] for row in db.execute(
        "SELECT Taxon_Occurrence_Key FROM Taxon_Occurrence ORDER BY Taxon_Occurrence_Key")]
    copy_of = {occurrence: rng.randrange(copies) for occurrence in occurrences}
    moves = []
    for determination, occurrence, item in db.execute(
            "SELECT Taxon_Determination_Key, Taxon_Occurrence_Key, Taxon_List_Item_Key FROM Taxon_Determination"):
        copy = copy_of.get(occurrence, 0)
        if copy:
            moves.append((clones[(item, copy)], determination))
    db.executemany("UPDATE Taxon_Determination SET Taxon_List_Item_Key = ? WHERE Taxon_Determination_Key = ?", moves)
    return len(occurrences), len(moves)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("brindle")
    parser.add_argument("out")
    parser.add_argument("--occurrences", type=int, default=300000)
    parser.add_argument("--copies", type=int, default=21, help="each taxon and its clones (21 x 50 = 1,050 taxa)")
    parser.add_argument("--seed", type=int, default=20240601)
    args = parser.parse_args()

    # Made under another name, so a killed run leaves no database that looks finished.
    unfinished = args.out + ".new"
    if os.path.exists(unfinished):
        os.remove(unfinished)
    subprocess.run([args.brindle, "sample-db", "--out", unfinished, "--occurrences", str(args.occurrences),
                    "--seed", str(args.seed)], check=True, stdout=subprocess.DEVNULL)
    db = sqlite3.connect(unfinished)
    db.execute("PRAGMA journal_mode=OFF")
    db.execute("PRAGMA synchronous=OFF")
    with db:
        clones = clone_taxa(db, args.copies)
        occurrences, moved = spread_determinations(db, clones, args.copies, args.seed)
    db.execute("ANALYZE")
    db.close()
    os.replace(unfinished, args.out)
    print(f"{args.out}: {occurrences} occurrences, {len(clones)} cloned list items, {moved} determinations moved")


if __name__ == "__main__":
    main()
