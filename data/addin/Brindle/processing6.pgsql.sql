-- Brindle aggregation for PostgreSQL, step 6 of 6: drop the working tables;
-- "#output" stays in the session for the writers.
DROP VIEW IF EXISTS pg_temp."#records";
DROP TABLE IF EXISTS pg_temp."#cells";
DROP TABLE IF EXISTS pg_temp."#inside";
DROP TABLE IF EXISTS pg_temp."#gridsystems";
