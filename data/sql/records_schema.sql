-- Brindle: the tables and columns of a records database that Brindle reads
-- (a subset of the NBN data model as the records host keeps it). Keys are
-- 16-character texts; Lat and Long are WGS 84 decimal degrees; vague dates are
-- day numbers counted from 30 December 1899. A database may hold more tables
-- and columns; Brindle only reads these and never writes to them.
-- The indexes are in records_indexes.sql.

CREATE TABLE Taxon (
    Taxon_Key           CHAR(16)     NOT NULL PRIMARY KEY,
    Item_Name           VARCHAR(60)  NOT NULL,
    Authority           VARCHAR(65),
    Language            VARCHAR(2)   NOT NULL  -- 'la' for scientific names
);

CREATE TABLE Taxon_Version (
    Taxon_Version_Key   CHAR(16)     NOT NULL PRIMARY KEY,
    Taxon_Key           CHAR(16)     NOT NULL,
    Attribute           VARCHAR(10)            -- 'agg.', 's. str.', ...
);

CREATE TABLE Taxon_List_Item (
    Taxon_List_Item_Key CHAR(16)     NOT NULL PRIMARY KEY,
    Taxon_Version_Key   CHAR(16)     NOT NULL,
    Taxon_List_Version_Key CHAR(16)  NOT NULL,
    Preferred_Name      CHAR(16)     NOT NULL  -- the list's preferred item for this name
);

CREATE TABLE Index_Taxon_Name (
    Taxon_List_Item_Key CHAR(16)     NOT NULL PRIMARY KEY,
    Taxon_List_Version_Key CHAR(16)  NOT NULL,
    Actual_Name         VARCHAR(100) NOT NULL,
    Common_Name         VARCHAR(100),
    Authority           VARCHAR(65),
    Preferred_Name      VARCHAR(100),
    Recommended_Taxon_List_Item_Key CHAR(16)   -- the host's recommended name
);

CREATE TABLE Sample (
    Sample_Key          CHAR(16)     NOT NULL PRIMARY KEY,
    Vague_Date_Start    INTEGER,
    Vague_Date_End      INTEGER,
    Vague_Date_Type     VARCHAR(2)   NOT NULL,
    Spatial_Ref         VARCHAR(40),
    Spatial_Ref_System  VARCHAR(4),
    Spatial_Ref_Qualifier VARCHAR(20),
    Lat                 FLOAT,
    Long                FLOAT,
    Location_Name       VARCHAR(100)
);

CREATE TABLE Taxon_Occurrence (
    Taxon_Occurrence_Key CHAR(16)    NOT NULL PRIMARY KEY,
    Sample_Key          CHAR(16)     NOT NULL,
    Zero_Abundance      BIT          NOT NULL DEFAULT 0,
    Confidential        BIT          NOT NULL DEFAULT 0,
    Verified            TINYINT      NOT NULL DEFAULT 0
);

CREATE TABLE Taxon_Determination (
    Taxon_Determination_Key CHAR(16) NOT NULL PRIMARY KEY,
    Taxon_List_Item_Key CHAR(16)     NOT NULL,
    Taxon_Occurrence_Key CHAR(16)    NOT NULL,
    Preferred           BIT          NOT NULL DEFAULT 0,
    Vague_Date_Start    INTEGER,
    Vague_Date_End      INTEGER,
    Vague_Date_Type     VARCHAR(2)
);

CREATE TABLE Taxon_Occurrence_Data (
    Taxon_Occurrence_Data_Key CHAR(16) NOT NULL PRIMARY KEY,
    Taxon_Occurrence_Key CHAR(16)    NOT NULL,
    Data                VARCHAR(20)  NOT NULL,
    Accuracy            VARCHAR(20),
    Measurement_Qualifier_Key CHAR(16) NOT NULL,
    Measurement_Unit_Key CHAR(16)    NOT NULL
);

CREATE TABLE Sample_Data (
    Sample_Data_Key     CHAR(16)     NOT NULL PRIMARY KEY,
    Sample_Key          CHAR(16)     NOT NULL,
    Data                VARCHAR(20)  NOT NULL,
    Accuracy            VARCHAR(20),
    Measurement_Qualifier_Key CHAR(16) NOT NULL,
    Measurement_Unit_Key CHAR(16)    NOT NULL
);
