-- Brindle aggregation for PostgreSQL, step 3 of 6: one cell per taxon and square.
-- A cell takes the status of its most recent record (a real status before "*"
-- when two are equally recent) and that record's rast_un, unless any of its
-- records has none: then its rast_un is empty. It counts its records and keeps
-- their first and last day. Of records alike in all that, the first in
-- #interim stands for the cell.
CREATE TEMP TABLE "#cells" (
    tlikey VARCHAR,
    grid VARCHAR,
    outputsys VARCHAR,
    newest BIGINT,
    status VARCHAR,
    rast_un VARCHAR,
    records INTEGER,
    first_day BIGINT,
    last_day BIGINT);
INSERT INTO "#cells" (tlikey, grid, outputsys, newest, status, rast_un, records, first_day, last_day)
SELECT tlikey, grid, outputsys, recency, status, CASE WHEN without > 0 THEN '' ELSE rast_un END,
       records, first_day, last_day
FROM (SELECT tlikey, grid, outputsys, recency, status, rast_un,
             ROW_NUMBER() OVER (PARTITION BY tlikey, pg_temp.fold(grid)
                                ORDER BY recency DESC, pg_temp.fold(status) = '*', pg_temp.fold(status),
                                         pg_temp.fold(rast_un), seq) AS newness,
             SUM(CASE WHEN pg_temp.fold(rast_un) = '' THEN 1 ELSE 0 END) OVER cell AS without,
             COUNT(*) OVER cell AS records,
             MIN(first_day) OVER cell AS first_day,
             MAX(last_day) OVER cell AS last_day
      FROM "#records"
      WINDOW cell AS (PARTITION BY tlikey, pg_temp.fold(grid))) ranked
WHERE newness = 1;
-- For every square that has smaller squares of its taxon inside it: the most
-- recent record among them. A square lies inside another when it starts with it.
CREATE TEMP TABLE "#inside" (
    tlikey VARCHAR,
    grid VARCHAR,
    newest BIGINT);
INSERT INTO "#inside" (tlikey, grid, newest)
SELECT tlikey, MIN(larger), MAX(newest)
FROM (SELECT tlikey, substring(grid, 1, 4) AS larger, newest
      FROM "#cells" WHERE pg_temp.len(grid) > 4
      UNION ALL
      SELECT tlikey, substring(grid, 1, 5), newest
      FROM "#cells" WHERE pg_temp.len(grid) > 5
      UNION ALL
      SELECT tlikey, substring(grid, 1, 6), newest
      FROM "#cells" WHERE pg_temp.len(grid) > 6) smaller
GROUP BY tlikey, pg_temp.fold(larger);
