"""Reads a Darwin Core Archive back with Python's zipfile, xml.etree and csv
modules alone and prints what it read as plain lines, so the tests compare
them as text.

  read_dwca.py check FILE    the archive against the Darwin Core text guide:
                             prints "ok", or each fault on a line of its own
                             and exits 1
  read_dwca.py entries FILE  one line per entry in the archive's order:
                             "name|compression|Y-M-D H:M:S"
  read_dwca.py rows FILE TERM...
                             one line per occurrence: the values of the
                             terms named, joined by "|"
  read_dwca.py csv FILE SEPARATOR ENCODING COLUMN...
                             the same of a CSV export of the same run, for
                             comparing the two: the columns named, by "|"
  read_dwca.py entry FILE NAME
                             the bytes of one entry on stdout
"""
import csv
import io
import sys
import zipfile
import xml.etree.ElementTree as ET

TEXT = '{http://rs.tdwg.org/dwc/text/}'
EML = '{eml://ecoinformatics.org/eml-2.1.1}'
TERMS = 'http://rs.tdwg.org/dwc/terms/'
OCCURRENCE = TERMS + 'Occurrence'
# What the guide's attributes mean when written as escapes.
ESCAPES = {'\\t': '\t', '\\n': '\n', '\\r': '\r'}


def unescaped(value):
    return ESCAPES.get(value, value)


def check(path):
    faults = []
    archive = zipfile.ZipFile(path)
    bad = archive.testzip()
    if bad is not None:
        faults.append('entry %s fails its CRC' % bad)
    names = archive.namelist()
    if 'meta.xml' not in names:
        print('no meta.xml')
        return 1
    meta = ET.fromstring(archive.read('meta.xml'))
    if meta.tag != TEXT + 'archive':
        faults.append('meta.xml root is %s' % meta.tag)
    cores = meta.findall(TEXT + 'core')
    if len(cores) != 1:
        faults.append('%d cores' % len(cores))
        return report(faults)
    core = cores[0]
    if core.get('rowType') != OCCURRENCE:
        faults.append('rowType %s' % core.get('rowType'))
    encoding = core.get('encoding')
    fields_by = unescaped(core.get('fieldsTerminatedBy', ','))
    lines_by = unescaped(core.get('linesTerminatedBy', '\n'))
    enclosed_by = core.get('fieldsEnclosedBy', '"')
    header_lines = int(core.get('ignoreHeaderLines', '0'))
    if encoding != 'UTF-8':
        faults.append('encoding %s' % encoding)
    locations = [l.text for l in core.findall(TEXT + 'files/' + TEXT + 'location')]
    if len(locations) != 1 or locations[0] not in names:
        faults.append('core files %s are not one entry of %s' % (locations, names))
        return report(faults)
    ids = core.findall(TEXT + 'id')
    if len(ids) != 1:
        faults.append('%d id elements' % len(ids))
    fields = core.findall(TEXT + 'field')
    indices = [int(f.get('index')) for f in fields]
    if indices != list(range(len(fields))):
        faults.append('field indices %s' % indices)
    terms = [f.get('term') for f in fields]
    for term in terms:
        if not term.startswith(TERMS) or not term[len(TERMS):].isalnum():
            faults.append('term %s is no Darwin Core term URI' % term)
    id_index = int(ids[0].get('index')) if ids else 0
    if terms and terms[id_index] != TERMS + 'occurrenceID':
        faults.append('the id column holds %s' % terms[id_index])

    raw = archive.read(locations[0])
    try:
        text = raw.decode(encoding or 'UTF-8')
    except UnicodeDecodeError as error:
        faults.append('%s is not %s: %s' % (locations[0], encoding, error))
        return report(faults)
    if not text.endswith(lines_by):
        faults.append('the last line does not end in the line terminator')
    lines = text[:-len(lines_by)].split(lines_by) if text else []
    if enclosed_by != '':
        faults.append('fields enclosed by %r' % enclosed_by)
    if header_lines != 1:
        faults.append('%d header lines' % header_lines)
    rows = [line.split(fields_by) for line in lines]
    if rows and [TERMS + name for name in rows[0]] != terms:
        faults.append('header %s does not match the terms' % rows[0])
    for number, row in enumerate(rows, 1):
        if len(row) != len(fields):
            faults.append('line %d has %d columns, not %d' % (number, len(row), len(fields)))
        if any('\r' in value for value in row):
            faults.append('line %d holds a carriage return' % number)
    seen = set()
    for row in rows[header_lines:]:
        if row[id_index] == '' or row[id_index] in seen:
            faults.append('id %r is empty or repeated' % row[id_index])
        seen.add(row[id_index])

    eml_name = meta.get('metadata')
    if eml_name not in names:
        faults.append('metadata %s is no entry' % eml_name)
    else:
        eml = ET.fromstring(archive.read(eml_name))
        if eml.tag != EML + 'eml':
            faults.append('eml root is %s' % eml.tag)
        dataset = eml.find('dataset')
        for needed in ('title', 'creator', 'pubDate', 'contact', 'methods/methodStep/description/para'):
            if dataset is None or dataset.find(needed) is None or \
                    not ''.join(dataset.find(needed).itertext()).strip():
                faults.append('eml.xml lacks dataset/%s' % needed)
    return report(faults)


def report(faults):
    for fault in faults:
        print(fault)
    if faults:
        return 1
    print('ok')
    return 0


def entries(path):
    for info in zipfile.ZipFile(path).infolist():
        compression = {zipfile.ZIP_DEFLATED: 'deflate', zipfile.ZIP_STORED: 'store'}.get(info.compress_type, 'other')
        print('%s|%s|%04d-%02d-%02d %02d:%02d:%02d' % ((info.filename, compression) + info.date_time))
    return 0


def print_columns(reader, columns):
    out = io.TextIOWrapper(sys.stdout.buffer, encoding='utf-8', newline='\n')
    for row in reader:
        out.write('|'.join(row[column] for column in columns) + '\n')
    out.flush()
    return 0


def rows(path, terms):
    archive = zipfile.ZipFile(path)
    text = archive.read('occurrence.txt').decode('utf-8')
    reader = csv.DictReader(io.StringIO(text, newline=''), delimiter='\t', quoting=csv.QUOTE_NONE)
    return print_columns(reader, terms)


def csv_columns(path, separator, encoding, columns):
    with open(path, encoding=encoding, newline='') as file:
        # The finest CSV puts a blank after each separator.
        reader = csv.DictReader(file, delimiter=separator, skipinitialspace=True)
        return print_columns(reader, columns)


def entry(path, name):
    sys.stdout.buffer.write(zipfile.ZipFile(path).read(name))
    return 0


if __name__ == '__main__':
    command, path = sys.argv[1], sys.argv[2]
    if command == 'check':
        sys.exit(check(path))
    if command == 'entries':
        sys.exit(entries(path))
    if command == 'rows':
        sys.exit(rows(path, sys.argv[3:]))
    if command == 'csv':
        sys.exit(csv_columns(path, sys.argv[3], sys.argv[4], sys.argv[5:]))
    if command == 'entry':
        sys.exit(entry(path, sys.argv[3]))
    sys.exit('unknown command %s' % command)
