-- Brindle aggregation for PostgreSQL, step 5 of 6: the output table the writers
-- read, in the order of taxon and square; seq keeps that order. The GIS outputs
-- also read how many records a square stands for and their first and last day.
CREATE TEMP TABLE "#output" (
    tlikey VARCHAR,
    grid VARCHAR,
    outputsys VARCHAR,
    status VARCHAR,
    rast_un VARCHAR,
    records INTEGER,
    first_day BIGINT,
    last_day BIGINT,
    seq BIGINT GENERATED ALWAYS AS IDENTITY);
INSERT INTO "#output" (tlikey, grid, outputsys, status, rast_un, records, first_day, last_day)
SELECT tlikey, grid, outputsys, status, rast_un, records, first_day, last_day FROM "#cells"
ORDER BY tlikey COLLATE "C", pg_temp.fold(grid);
-- The grid-square centres are keyed by grid alone: a square with no system or
-- with two cannot be placed, so the run stops here with this constraint's name.
CREATE TEMP TABLE "#gridsystems" (
    grid VARCHAR,
    systems INTEGER,
    CONSTRAINT "every grid square of #output needs one outputsys, QQQ or QYX"
        CHECK (systems = 1));
INSERT INTO "#gridsystems" (grid, systems)
SELECT MIN(grid), COUNT(DISTINCT pg_temp.fold(outputsys))
       + SUM(CASE WHEN outputsys IS NULL OR pg_temp.fold(outputsys) NOT IN ('qqq', 'qyx') THEN 1 ELSE 0 END)
FROM "#output" GROUP BY pg_temp.fold(grid);
