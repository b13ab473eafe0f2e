"""Reads the writers' files back with independent readers and prints them as
JSON lines (ensure_ascii), so the tests compare them as plain text.

  read_back.py csv FILE SEPARATOR ENCODING   one line per row (the header too)
  read_back.py dbf FILE ENCODING             the fields [name, type, length],
                                             then one line per record
  read_back.py dbf-text FILE ENCODING        "name:type:length" of each field on
                                             one line, then each record's values
                                             joined by "|" (None when missing)
"""
import csv
import json
import sys


def read_csv(path, separator, encoding):
    # newline='' keeps line breaks inside quoted values for the csv module.
    with open(path, newline='', encoding=encoding) as f:
        for row in csv.reader(f, delimiter=separator, skipinitialspace=True, strict=True):
            print(json.dumps(row))


def read_dbf(path, encoding):
    import dbfread
    table = dbfread.DBF(path, encoding=encoding, char_decode_errors='strict', load=False)
    print(json.dumps([[f.name, f.type, f.length] for f in table.fields]))
    for record in table:
        print(json.dumps(list(record.values())))


def read_dbf_text(path, encoding):
    import dbfread
    table = dbfread.DBF(path, encoding=encoding, char_decode_errors='strict', load=False)
    print(' '.join('%s:%s:%d' % (f.name, f.type, f.length) for f in table.fields))
    for record in table:
        print('|'.join('None' if v is None else str(v) for v in record.values()))


if __name__ == '__main__':
    if sys.argv[1] == 'csv':
        read_csv(sys.argv[2], sys.argv[3], sys.argv[4])
    elif sys.argv[1] == 'dbf-text':
        read_dbf_text(sys.argv[2], sys.argv[3])
    else:
        read_dbf(sys.argv[2], sys.argv[3])
