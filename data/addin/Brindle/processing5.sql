-- Brindle aggregation, step 5 of 6: the output table the writers read. The
-- GIS outputs also read how many records a square stands for and their first
-- and last day.
CREATE TEMP TABLE [#output] (
    tlikey CHAR(16),
    grid VARCHAR(8) COLLATE DATABASE_DEFAULT,
    outputsys VARCHAR(3) COLLATE DATABASE_DEFAULT,
    status VARCHAR(1) COLLATE DATABASE_DEFAULT,
    rast_un VARCHAR(1) COLLATE DATABASE_DEFAULT,
    records INTEGER,
    first_day BIGINT,
    last_day BIGINT);
INSERT INTO [#output] (tlikey, grid, outputsys, status, rast_un, records, first_day, last_day)
SELECT tlikey, grid, outputsys, status, rast_un, records, first_day, last_day FROM [#cells] ORDER BY tlikey, grid;
-- The grid-square centres are keyed by grid alone: a square with no system or
-- with two cannot be placed, so the run stops here with this constraint's name.
CREATE TEMP TABLE [#gridsystems] (
    grid VARCHAR(8) COLLATE DATABASE_DEFAULT,
    systems INTEGER,
    CONSTRAINT [every grid square of #output needs exactly one outputsys QQQ or QYX]
        CHECK (systems = 1));
INSERT INTO [#gridsystems] (grid, systems)
SELECT grid, COUNT(DISTINCT outputsys) + SUM(outputsys IS NULL OR outputsys NOT IN ('QQQ', 'QYX'))
FROM [#output] GROUP BY grid;
