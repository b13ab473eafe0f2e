// The SQL of the preparation, one constant per statement and dialect.
//
// `sqlite` holds what runs here: "?" parameters take every value that comes from
// a user, a file or a row, and the temporary tables are TEMP tables named with
// their "#". `tsql` holds the statements for a SQL Server host as that host
// takes them: "%s" and "%d" are filled as printf fills them, and lists are
// spliced in as literals with embedded quotes doubled.
#pragma once

namespace brindle::preparation::statements {

namespace sqlite {

// #interim
extern const char* const kDropInterim;
extern const char* const kCreateInterim;
extern const char* const kFillInterimOccurrenceKeyAndType;  // report kind 0
extern const char* const kFillInterimTaxonOccurrenceKey;    // report kind 1
extern const char* const kIndexInterimOccurrence;
extern const char* const kIndexInterimSample;

// German grids
extern const char* const kRemoveSlashes;
// Followed by the quoted codes, separated by ", ", and kDiscardNonGermanGridsEnd.
extern const char* const kDiscardNonGermanGridsBegin;
extern const char* const kDiscardNonGermanGridsEnd;
extern const char* const kDiscardGermanFinerThanQuadrant;  // ?1 system code
extern const char* const kRelabelGermanGrids;              // ?1 target ref system
extern const char* const kDropConvertorIfExists;
extern const char* const kCreateConvertor;
extern const char* const kInsertConvertor;  // ?1 fromRef, ?2 toref
extern const char* const kConvertGermanGrids;  // ?1 target ref system
extern const char* const kDropConvertor;
extern const char* const kFilterRegionToGrid;
// Followed by the quoted sheets, separated by ", ", and kFilterRegionToListEnd.
extern const char* const kFilterRegionToListBegin;
extern const char* const kFilterRegionToListEnd;
extern const char* const kQyxLetterForm;

// Non-German references
extern const char* const kIndexInterimReference;
extern const char* const kSelectNonGermanReferences;
extern const char* const kSetConvertedReference;   // ?1 MTBQ, ?2 OUTPUTSYS, ?3 SPATREF, ?4 SPATREFSYS
extern const char* const kDeleteInterimReference;  // ?1 SPATREF, ?2 SPATREFSYS

// Synonyms: [preferred only][recommended names]
extern const char* const kSynonymsAllRecommended;
extern const char* const kSynonymsAllPreferred;
extern const char* const kSynonymsNonLatinRecommended;
extern const char* const kSynonymsNonLatinPreferred;

// Additional data columns: ?1 measurement unit key, ?2 measurement qualifier key
extern const char* const kSetStatus;
extern const char* const kSetRastUn;
extern const char* const kRastUnEToO;
extern const char* const kRastUnNormalise;
extern const char* const kSetFeU;
extern const char* const kSetFeH;
extern const char* const kSetUsr;
extern const char* const kPrecisionCut;  // ?1 number of characters kept

// #gridcenter
extern const char* const kCreateGridCenter;
extern const char* const kFillGridCenter;
extern const char* const kSelectGridCenter;
extern const char* const kSetGridCenter;  // ?1 center_x, ?2 center_y, ?3 grid, ?4 outputsys
extern const char* const kDropGridCenter;

}  // namespace sqlite

namespace tsql {

extern const char* const kDropTempTableFormat;  // both %s: the table name without "#"
extern const char* const kFillInterimOccurrenceKeyAndType;
extern const char* const kFillInterimTaxonOccurrenceKey;
extern const char* const kRemoveSlashes;
extern const char* const kDiscardNonGermanGridsBegin;
extern const char* const kDiscardNonGermanGridsEnd;
extern const char* const kDiscardGermanFinerThanQuadrantFormat;
extern const char* const kRelabelGermanGridsBegin;  // + target ref system + kRelabelGermanGridsEnd
extern const char* const kRelabelGermanGridsEnd;
extern const char* const kCreateConvertor;
extern const char* const kInsertConvertorBegin;  // + fromRef + kInsertConvertorMiddle + toref + kInsertConvertorEnd
extern const char* const kInsertConvertorMiddle;
extern const char* const kInsertConvertorEnd;
extern const char* const kConvertGermanGridsBegin;  // + target + kConvertGermanGridsMiddle + target + kConvertGermanGridsEnd
extern const char* const kConvertGermanGridsMiddle;
extern const char* const kConvertGermanGridsEnd;
extern const char* const kDropConvertor;
extern const char* const kFilterRegionToGrid;
extern const char* const kFilterRegionToListBegin;
extern const char* const kFilterRegionToListEnd;
extern const char* const kQyxLetterForm;
extern const char* const kSelectNonGermanReferences;
extern const char* const kSetConvertedReference;
extern const char* const kDeleteInterimReference;
extern const char* const kSynonymsAllRecommended;
extern const char* const kSynonymsAllPreferred;
extern const char* const kSynonymsNonLatinRecommended;
extern const char* const kSynonymsNonLatinPreferred;
extern const char* const kOccurrenceDataFormat;  // %s column, unit key, qualifier key
extern const char* const kSampleDataFormat;
extern const char* const kStatusFilter;          // appended to the STATUS statement
extern const char* const kRastUnEToO;
extern const char* const kRastUnNormalise;
extern const char* const kPrecisionCutFormat;  // %d characters kept
extern const char* const kCreateGridCenter;
extern const char* const kFillGridCenter;
extern const char* const kSelectGridCenter;
extern const char* const kSetGridCenter;
extern const char* const kDropGridCenter;

}  // namespace tsql

}  // namespace brindle::preparation::statements
