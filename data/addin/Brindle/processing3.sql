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
-- One grouping finds the record to keep along with the counts: each record is
-- written as one text, its rank first (recency descending in twenty digits,
-- the "*" flag, status and rast_un in lower case, which is how the server
-- compares these one-letter codes, and its place in the report), then its
-- values, its square as written among them; the least text of a cell is its
-- most recent record.
INSERT INTO [#cells] (tlikey, grid, outputsys, newest, status, rast_un, records, first_day, last_day)
SELECT tlikey, json_extract(kept, '$[8]'), json_extract(kept, '$[5]'), newest, json_extract(kept, '$[6]'),
       CASE WHEN without > 0 THEN '' ELSE json_extract(kept, '$[7]') END, records, first_day, last_day
FROM (SELECT tlikey, MAX(recency) AS newest,
             MIN(json_array(printf('%d%019d', recency < 0,
                                   CASE WHEN recency < 0 THEN -1 - recency ELSE 9223372036854775807 - recency END),
                            status = '*', LOWER(RTRIM(status)), LOWER(RTRIM(rast_un)), printf('%019d', seq),
                            outputsys, status, rast_un, grid)) AS kept,
             SUM(rast_un = '') AS without,
             COUNT(*) AS records,
             MIN(first_day) AS first_day,
             MAX(last_day) AS last_day
      FROM [#records]
      GROUP BY tlikey, grid);
