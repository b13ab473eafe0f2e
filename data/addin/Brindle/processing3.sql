-- Brindle aggregation, step 3 of 6: one cell per taxon and square.
-- A cell takes the status of its most recent record (a real status before "*"
-- when two are equally recent, then the least status and rast_un as the server
-- compares them, then the first in the report) and that record's rast_un,
-- unless any of its records has none: then its rast_un is empty. It counts its
-- records and keeps their first and last day. The cells are stored in the
-- order of their key (no rowid), which step 4 searches and step 5 reads.
CREATE TEMP TABLE [#cells] (
    tlikey CHAR(16),
    grid VARCHAR(8) COLLATE DATABASE_DEFAULT,
    outputsys VARCHAR(3) COLLATE DATABASE_DEFAULT,
    newest BIGINT,
    status VARCHAR(1) COLLATE DATABASE_DEFAULT,
    rast_un VARCHAR(1) COLLATE DATABASE_DEFAULT,
    records INTEGER,
    first_day BIGINT,
    last_day BIGINT,
    PRIMARY KEY (tlikey, grid)) WITHOUT ROWID;
-- One grouping finds the record to keep along with the counts: ARG_MIN keeps
-- the place in the report of the record that ranks first (the most recent, a
-- real status before "*", then status and rast_un in lower case, which is how
-- the server compares these one-letter codes, then the first in the report);
-- that record, found by its place, gives the cell its square as written, its
-- system, status and rast_un. The cells look their records up in report order,
-- so that the records are read front to back, not at random.
INSERT INTO [#cells] (tlikey, grid, outputsys, newest, status, rast_un, records, first_day, last_day)
SELECT cell.tlikey, kept.grid, kept.outputsys, cell.newest, kept.status,
       CASE WHEN cell.without > 0 THEN '' ELSE kept.rast_un END, cell.records, cell.first_day, cell.last_day
FROM (SELECT tlikey, MAX(recency) AS newest,
             ARG_MIN(seq, -recency, status = '*', LOWER(RTRIM(status)), LOWER(RTRIM(rast_un)), seq) AS seq,
             SUM(rast_un = '') AS without,
             COUNT(*) AS records,
             MIN(first_day) AS first_day,
             MAX(last_day) AS last_day
      FROM [#records]
      GROUP BY tlikey, grid
      ORDER BY seq) cell
CROSS JOIN [#records] kept ON kept.seq = cell.seq;
