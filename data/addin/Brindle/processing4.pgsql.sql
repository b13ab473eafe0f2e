-- Brindle aggregation for PostgreSQL, step 4 of 6: conflicts between a larger
-- square and the smaller squares inside it, per taxon. When the user chose to
-- discard larger squares, the larger square goes whenever smaller ones exist
-- inside it; otherwise it stays only when its most recent record is more
-- recent than every record inside it.
DELETE FROM "#cells"
WHERE EXISTS (SELECT 1 FROM "#inside" i
              WHERE i.tlikey = "#cells".tlikey AND pg_temp.fold(i.grid) = pg_temp.fold("#cells".grid)
                AND (#discardconflicts# = 1 OR i.newest >= "#cells".newest));
