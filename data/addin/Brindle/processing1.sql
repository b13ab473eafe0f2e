-- Brindle aggregation, step 1 of 6: start afresh.
-- Removes what an earlier run left on this connection.
DROP TABLE IF EXISTS temp.[#output];
DROP VIEW IF EXISTS temp.[#records];
DROP TABLE IF EXISTS temp.[#cells];
DROP TABLE IF EXISTS temp.[#gridsystems];
