#!/usr/bin/env python3
"""Writes a GBIF "simple CSV" download of N occurrences: tab-separated, a
header line of the download's 50 terms, unquoted, the same file for the same
N. Plants of Germany, mostly WGS 84 points, some of them dated to a month or
a year only, some with an establishment means, a few recorded as absent."""
import random
import sys

COLUMNS = ("gbifID datasetKey occurrenceID kingdom phylum class order family genus species "
           "infraspecificEpithet taxonRank scientificName verbatimScientificName "
           "verbatimScientificNameAuthorship countryCode locality stateProvince occurrenceStatus "
           "individualCount publishingOrgKey decimalLatitude decimalLongitude "
           "coordinateUncertaintyInMeters coordinatePrecision elevation elevationAccuracy depth "
           "depthAccuracy eventDate day month year taxonKey speciesKey basisOfRecord institutionCode "
           "collectionCode catalogNumber recordNumber identifiedBy dateIdentified license rightsHolder "
           "recordedBy typeStatus establishmentMeans lastInterpreted mediaType issue").split()

TAXA = [
    ("Asteraceae", "Bellis", "perennis", "L."), ("Urticaceae", "Urtica", "dioica", "L."),
    ("Ranunculaceae", "Anemone", "nemorosa", "L."), ("Ranunculaceae", "Ranunculus", "acris", "L."),
    ("Rubiaceae", "Galium", "aparine", "L."), ("Plantaginaceae", "Plantago", "lanceolata", "L."),
    ("Fabaceae", "Trifolium", "pratense", "L."), ("Fagaceae", "Fagus", "sylvatica", "L."),
    ("Fagaceae", "Quercus", "robur", "L."), ("Betulaceae", "Betula", "pendula", "Roth"),
    ("Balsaminaceae", "Impatiens", "glandulifera", "Royle"),
    ("Polygonaceae", "Fallopia", "japonica", "(Houtt.) Ronse Decr."),
    ("Apiaceae", "Heracleum", "mantegazzianum", "Sommier & Levier"),
    ("Brassicaceae", "Alliaria", "petiolata", "(M. Bieb.) Cavara & Grande"),
    ("Ericaceae", "Calluna", "vulgaris", "(L.) Hull"), ("Primulaceae", "Primula", "veris", "L."),
]
PLACES = ["Hameln, Klütberg", "Höxter, Ziegenberg", "Göttingen, Kerstlingeröder Feld", "Kassel, Dönche", ""]
MEANS = ["", "", "", "", "native", "introduced", "naturalised", "managed"]


def main():
    count = int(sys.argv[1])
    out = sys.stdout
    rng = random.Random(1)
    out.write("\t".join(COLUMNS) + "\n")
    for i in range(1, count + 1):
        family, genus, epithet, author = TAXA[rng.randrange(len(TAXA))]
        year = 2025 - int(75 * rng.random() ** 2)
        month = rng.randint(3, 10)
        day = rng.randint(1, 28)
        kind = rng.random()
        if kind < 0.8:
            event = f"{year}-{month:02d}-{day:02d}"
        elif kind < 0.9:
            event, day = f"{year}-{month:02d}", ""
        else:
            event, month, day = f"{year}", "", ""
        row = {
            "gbifID": str(4000000000 + i), "datasetKey": "7a3a6bd0-7c1b-4b6a-9f47-3d3c9b1f0c11",
            "occurrenceID": f"urn:catalog:BR:atlas:{i}", "kingdom": "Plantae", "phylum": "Tracheophyta",
            "class": "Magnoliopsida", "order": "", "family": family, "genus": genus,
            "species": f"{genus} {epithet}", "infraspecificEpithet": "", "taxonRank": "SPECIES",
            "scientificName": f"{genus} {epithet} {author}", "verbatimScientificName": f"{genus} {epithet}",
            "verbatimScientificNameAuthorship": author, "countryCode": "DE",
            "locality": PLACES[rng.randrange(len(PLACES))], "stateProvince": "Niedersachsen",
            "occurrenceStatus": "ABSENT" if rng.random() < 0.01 else "PRESENT", "individualCount": "",
            "publishingOrgKey": "e2e717bf-551a-4917-bdc9-4fa0f342c530",
            "decimalLatitude": f"{rng.uniform(47.3, 55.0):.5f}", "decimalLongitude": f"{rng.uniform(6.0, 15.0):.5f}",
            "coordinateUncertaintyInMeters": str(rng.choice([10, 100, 1000])), "eventDate": event,
            "day": str(day), "month": str(month), "year": str(year), "taxonKey": str(3000000 + i % 997),
            "speciesKey": str(3000000 + i % 997), "basisOfRecord": "HUMAN_OBSERVATION",
            "institutionCode": "BR", "collectionCode": "atlas", "catalogNumber": str(i),
            "identifiedBy": "", "license": "CC_BY_4_0", "recordedBy": "A. Recorder",
            "establishmentMeans": MEANS[rng.randrange(len(MEANS))],
            "lastInterpreted": "2026-01-05T10:12:00.000Z", "issue": "GEODETIC_DATUM_ASSUMED_WGS84",
        }
        out.write("\t".join(row.get(column, "") for column in COLUMNS) + "\n")


if __name__ == "__main__":
    main()
