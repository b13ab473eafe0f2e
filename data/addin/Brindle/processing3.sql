-- Brindle aggregation, step 3 of 6: one cell per taxon and square.
-- A cell takes the status of its most recent record (a real status before "*"
-- when two are equally recent) and that record's rast_un, unless any of its
-- records has none: then its rast_un is empty. It counts its records and keeps
-- their first and last day.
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
    PRIMARY KEY (tlikey, grid));
INSERT INTO [#cells] (tlikey, grid, outputsys, newest, status, rast_un, records, first_day, last_day)
SELECT tlikey, grid, outputsys, recency, status, CASE WHEN without > 0 THEN '' ELSE rast_un END,
       records, first_day, last_day
FROM (SELECT tlikey, grid, outputsys, recency, status, rast_un,
             ROW_NUMBER() OVER (PARTITION BY tlikey, grid
                                ORDER BY recency DESC, status = '*', status, rast_un) AS newness,
             SUM(rast_un = '') OVER (PARTITION BY tlikey, grid) AS without,
             COUNT(*) OVER (PARTITION BY tlikey, grid) AS records,
             MIN(first_day) OVER (PARTITION BY tlikey, grid) AS first_day,
             MAX(last_day) OVER (PARTITION BY tlikey, grid) AS last_day
      FROM [#records])
WHERE newness = 1;
-- For every square that has smaller squares of its taxon inside it: the most
-- recent record among them. A square lies inside another when it starts with it.
CREATE TEMP TABLE [#inside] (
    tlikey CHAR(16),
    grid VARCHAR(8) COLLATE DATABASE_DEFAULT,
    newest BIGINT,
    PRIMARY KEY (tlikey, grid));
INSERT INTO [#inside] (tlikey, grid, newest)
SELECT tlikey, larger, MAX(newest)
FROM (SELECT tlikey, SUBSTRING(grid, 1, 4) COLLATE DATABASE_DEFAULT AS larger, newest
      FROM [#cells] WHERE LEN(grid) > 4
      UNION ALL
      SELECT tlikey, SUBSTRING(grid, 1, 5) COLLATE DATABASE_DEFAULT, newest
      FROM [#cells] WHERE LEN(grid) > 5
      UNION ALL
      SELECT tlikey, SUBSTRING(grid, 1, 6) COLLATE DATABASE_DEFAULT, newest
      FROM [#cells] WHERE LEN(grid) > 6)
GROUP BY tlikey, larger;
