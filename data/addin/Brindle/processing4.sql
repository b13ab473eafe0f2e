-- Brindle aggregation, step 4 of 6: conflicts between a larger square and the
-- smaller squares inside it, per taxon. When the user chose to discard larger
-- squares, the larger square goes whenever smaller ones exist inside it;
-- otherwise it stays only when its most recent record is more recent than every
-- record inside it. A square lies inside another when it starts with it; as
-- squares are written in digits and the letters A to C, those inside a square
-- sort after it and before it followed by "~", which the key of [#cells] finds.
DELETE FROM [#cells]
WHERE LEN(grid) < 4 + #outputprecision#
  AND EXISTS (SELECT 1 FROM [#cells] smaller
              WHERE smaller.tlikey = [#cells].tlikey
                AND smaller.grid > [#cells].grid AND smaller.grid < [#cells].grid || '~'
                AND (#discardconflicts# = 1 OR smaller.newest >= [#cells].newest));
