-- Brindle aggregation, step 2 of 6: each record's square at the output precision.
-- A reference finer than the target is cut to 4 + precision characters; a
-- coarser one keeps its own, larger square. Squares of four or five characters
-- mean the same in both notations and take the target's system, so that every
-- square has one system.
CREATE TEMP TABLE [#records] (
    tlikey CHAR(16),
    grid VARCHAR(8) COLLATE DATABASE_DEFAULT,
    outputsys VARCHAR(3) COLLATE DATABASE_DEFAULT,
    recency BIGINT,
    status VARCHAR(1) COLLATE DATABASE_DEFAULT,
    rast_un VARCHAR(1) COLLATE DATABASE_DEFAULT);
INSERT INTO [#records] (tlikey, grid, outputsys, recency, status, rast_un)
SELECT tlikey, grid, CASE WHEN LEN(grid) <= 5 THEN '#targetrefsystem#' ELSE outputsys END,
       recency, status, rast_un
FROM (SELECT Taxon_List_Item_Key AS tlikey,
             CASE WHEN LEN(MTBQ) > 4 + #outputprecision#
                  THEN SUBSTRING(MTBQ, 1, 4 + #outputprecision#) ELSE RTRIM(MTBQ) END AS grid,
             OUTPUTSYS AS outputsys,
             selvalue AS recency,
             STATUS AS status,
             COALESCE(RAST_UN, '') AS rast_un
      FROM [#interim]);
