-- Brindle aggregation, step 5 of 6: the output table the writers read. The
-- GIS outputs also read how many records a square stands for and their first
-- and last day. Stored in the order of its key, as [#cells], which is the order
-- the writers read and the key the record of unwritten rows looks cells up by.
CREATE TEMP TABLE [#output] (
    tlikey CHAR(16),
    grid VARCHAR(8) COLLATE DATABASE_DEFAULT,
    outputsys VARCHAR(3) COLLATE DATABASE_DEFAULT,
    status VARCHAR(1) COLLATE DATABASE_DEFAULT,
    rast_un VARCHAR(1) COLLATE DATABASE_DEFAULT,
    records INTEGER,
    first_day BIGINT,
    last_day BIGINT,
    PRIMARY KEY (tlikey, grid)) WITHOUT ROWID;
INSERT INTO [#output] (tlikey, grid, outputsys, status, rast_un, records, first_day, last_day)
SELECT tlikey, grid, outputsys, status, rast_un, records, first_day, last_day FROM [#cells] ORDER BY tlikey, grid;
-- The grid-square centres are keyed by grid alone: a square with no system or
-- with two cannot be placed, so the run stops here with this constraint's name.
-- The squares stay, each with its system, for the centres to be placed. The
-- count is one exactly when the cells of a square share one system and it is
-- in the list; when they share one, their least is the one to check.
CREATE TEMP TABLE [#gridsystems] (
    grid VARCHAR(8) COLLATE DATABASE_DEFAULT,
    outputsys VARCHAR(3) COLLATE DATABASE_DEFAULT,
    systems INTEGER,
    CONSTRAINT [every grid square of #output needs exactly one outputsys QQQ or QYX]
        CHECK (systems = 1));
INSERT INTO [#gridsystems] (grid, outputsys, systems)
SELECT grid, MIN(outputsys),
       COUNT(DISTINCT outputsys) + COUNT(*) - COUNT(outputsys)
       + COALESCE(MIN(outputsys) COLLATE DATABASE_DEFAULT NOT IN ('QQQ', 'QYX'), 0) * COUNT(outputsys)
FROM [#output] GROUP BY grid;
