-- Brindle aggregation, step 6 of 6: drop the working tables; [#output] and
-- its squares, [#gridsystems], stay on the connection for the writers.
DROP VIEW IF EXISTS temp.[#records];
DROP TABLE IF EXISTS temp.[#cells];
