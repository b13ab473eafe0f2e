-- Brindle aggregation for PostgreSQL, step 1 of 6: start afresh.
-- Removes what an earlier run left in this session.
DROP TABLE IF EXISTS pg_temp."#output";
DROP VIEW IF EXISTS pg_temp."#records";
DROP TABLE IF EXISTS pg_temp."#cells";
DROP TABLE IF EXISTS pg_temp."#inside";
DROP TABLE IF EXISTS pg_temp."#gridsystems";
