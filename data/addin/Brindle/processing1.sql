-- Brindle aggregation, step 1 of 6: start afresh.
-- Removes what an earlier run left on this connection and gives every record
-- of [#interim] its recency in selvalue: the last day its vague date allows
-- (its end, else its start); a record without a date is older than any other.
DROP TABLE IF EXISTS temp.[#output];
DROP TABLE IF EXISTS temp.[#records];
DROP TABLE IF EXISTS temp.[#cells];
DROP TABLE IF EXISTS temp.[#inside];
DROP TABLE IF EXISTS temp.[#gridsystems];
UPDATE [#interim] SET selvalue = COALESCE(date_to, date_from, -2147483648), aggvalue = NULL;
