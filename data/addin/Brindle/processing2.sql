-- Brindle aggregation, step 2 of 6: each record's square at the output precision.
-- A reference finer than the target is cut to 4 + precision characters; a
-- coarser one keeps its own, larger square. Squares of four or five characters
-- mean the same in both notations and take the target's system, so that every
-- square has one system. A record's recency is the last day its vague date
-- allows (its end, else its start); a record without a date is older than any
-- other. Its first and last day (start, else end; end, else start; NULL without
-- a date) give the square's years; seq is the record's place in the report. A
-- record whose name led to no taxon has no cell: no file shows it. A view: the
-- records are read once, by step 3. Its texts compare as the server compares
-- them.
CREATE TEMP VIEW [#records] (tlikey, grid, outputsys, recency, status, rast_un, first_day, last_day, seq) AS
SELECT tlikey, grid COLLATE DATABASE_DEFAULT,
       (CASE WHEN LEN(grid) <= 5 THEN '#targetrefsystem#' ELSE outputsys END) COLLATE DATABASE_DEFAULT,
       recency, status COLLATE DATABASE_DEFAULT, rast_un COLLATE DATABASE_DEFAULT, first_day, last_day, seq
FROM (SELECT Taxon_List_Item_Key AS tlikey,
             CASE WHEN LEN(MTBQ) > 4 + #outputprecision#
                  THEN SUBSTRING(MTBQ, 1, 4 + #outputprecision#) ELSE RTRIM(MTBQ) END AS grid,
             OUTPUTSYS AS outputsys,
             COALESCE(date_to, date_from, -2147483648) AS recency,
             STATUS AS status,
             COALESCE(RAST_UN, '') AS rast_un,
             COALESCE(date_from, date_to) AS first_day,
             COALESCE(date_to, date_from) AS last_day,
             rowid AS seq
      FROM [#interim]
      WHERE Taxon_List_Item_Key IS NOT NULL);
