-- Brindle: the indexes a records database has on its keys, beside the primary keys.
-- Kept apart from the tables so that a generator can create them after its inserts.

CREATE INDEX IX_Taxon_Version_Taxon ON Taxon_Version (Taxon_Key);
CREATE INDEX IX_Taxon_List_Item_Version ON Taxon_List_Item (Taxon_Version_Key);
CREATE INDEX IX_Taxon_List_Item_Preferred ON Taxon_List_Item (Preferred_Name);
CREATE INDEX IX_Index_Taxon_Name_Recommended ON Index_Taxon_Name (Recommended_Taxon_List_Item_Key);
CREATE INDEX IX_Taxon_Occurrence_Sample ON Taxon_Occurrence (Sample_Key);
CREATE INDEX IX_Taxon_Determination_Occurrence ON Taxon_Determination (Taxon_Occurrence_Key);
CREATE INDEX IX_Taxon_Determination_Item ON Taxon_Determination (Taxon_List_Item_Key);
CREATE INDEX IX_Taxon_Occurrence_Data_Occurrence ON Taxon_Occurrence_Data (Taxon_Occurrence_Key);
CREATE INDEX IX_Sample_Data_Sample ON Sample_Data (Sample_Key);
