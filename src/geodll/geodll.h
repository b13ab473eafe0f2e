/* The geodetic library's C interface. System numbers are unsigned 16-bit values
   widened to 32 bits; X is the longitude or easting, Y the latitude or northing.
   Calls are made one at a time; the library keeps its transformation objects
   between calls.

   The numbers the library knows are declared below, each once, for the library
   and its callers alike. A projected system lies on the datum of the reference
   system it is given with. A target strip of 0 takes the zone in which the
   (geographic) source longitude lies; a Gauss-Krueger source takes its zone
   from the millions of its easting. */
#ifndef BRINDLE_GEODLL_H
#define BRINDLE_GEODLL_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Coordinate systems. */
typedef enum geodll_coordsys {
    GEODLL_COORDSYS_GEOGRAPHIC = 0,          /* decimal degrees */
    GEODLL_COORDSYS_GAUSS_KRUEGER = 2,       /* 3-degree zones: strip = zone, central meridian
                                                3 x zone, easting zone x 1000000 + 500000 */
    GEODLL_COORDSYS_UTM = 3,                 /* northern zones: strip = zone */
    GEODLL_COORDSYS_GEOGRAPHIC_DEGREES = 6,  /* the same as 0 */
    GEODLL_COORDSYS_BELGIAN_LAMBERT_72 = 54, /* with GEODLL_REFSYS_BELGE_1972 */
    GEODLL_COORDSYS_USER = 1000              /* the system setusercoordsys1 defined */
} geodll_coordsys;

/* The zones a strip number can name. */
enum {
    GEODLL_GAUSS_KRUEGER_ZONES = 120, /* 3-degree zones round the globe: strips 1 to 120 */
    GEODLL_UTM_ZONES = 60             /* strips 1 to 60 */
};

/* Reference systems (datums). */
typedef enum geodll_refsys {
    GEODLL_REFSYS_WGS84 = 0,
    GEODLL_REFSYS_ETRS89 = 10,
    GEODLL_REFSYS_DHDN = 17,     /* Potsdam datum, through the BeTA2007 grid */
    GEODLL_REFSYS_BELGE_1972 = 34
} geodll_refsys;

/* Languages of the error texts. */
typedef enum geodll_language {
    GEODLL_LANGUAGE_GERMAN = 1,
    GEODLL_LANGUAGE_ENGLISH = 2  /* until setlanguage chooses another */
} geodll_language;

/* The numbers geterrorcode returns. */
typedef enum geodll_error {
    GEODLL_ERROR_NONE = 0,
    GEODLL_ERROR_UNKNOWN_COORDSYS = 1,
    GEODLL_ERROR_UNKNOWN_REFSYS = 2,
    GEODLL_ERROR_INVALID_STRIP = 3,          /* a zone out of range, or none where one is needed */
    GEODLL_ERROR_USER_SYSTEM_UNDEFINED = 4,  /* coordinate system 1000 before setusercoordsys1 */
    GEODLL_ERROR_USER_SYSTEM_INVALID = 5,    /* unknown projection number or unusable parameters */
    GEODLL_ERROR_NOT_TRANSFORMABLE = 6,      /* PROJ could not transform this point */
    GEODLL_ERROR_INVALID_ARGUMENT = 7,       /* missing target address, coordinates that are not numbers */
    GEODLL_ERROR_UNKNOWN_LANGUAGE = 8,
    GEODLL_ERROR_PROJ_DATA = 9,              /* PROJ cannot build a system or transformation, as when
                                                its data is missing; never a less exact fallback */
    GEODLL_ERROR_INTERNAL = 10
} geodll_error;

/* Sets the language of the error texts (a geodll_language; English until set).
   Nonzero on success; another number fails and keeps the language. */
int32_t setlanguage(uint32_t language);

/* Transforms (sourceX, sourceY) of one system into another. sourceText and
   targetText are not used (pass NULL). Nonzero on success; targetX and targetY
   are written. On failure 0, targetX and targetY are set to 0, and geterrorcode
   tells why. A UTM source needs coordtrans3, which takes its zone. */
uint16_t coordtrans(double sourceX, double sourceY, const char* sourceText,
                    uint32_t sourceCoordSys, uint32_t sourceRefSys,
                    double* targetX, double* targetY, char* targetText,
                    uint32_t targetCoordSys, uint32_t targetRefSys, uint32_t targetStrip);

/* The same transformation with the argument order of the three-dimensional
   variant; sourceStrip is the zone of a UTM source, targetStrip as in
   coordtrans, heightMode is accepted and not used. */
uint16_t coordtrans3(double sourceX, double sourceY, uint32_t sourceCoordSys,
                     uint32_t sourceRefSys, uint32_t sourceStrip,
                     double* targetX, double* targetY, uint32_t targetCoordSys,
                     uint32_t targetRefSys, uint32_t targetStrip, uint32_t heightMode);

/* Defines the user system, GEODLL_COORDSYS_USER, on the datum of the reference
   system it is later used with. projection 1: transverse Mercator (p1 central
   meridian, p2 latitude of origin, p3 scale factor, p4 false easting, p5 false
   northing); 2: Lambert conformal conic with two standard parallels (p1 central
   meridian, p2 latitude of origin, p3 and p4 standard parallels, p5 false
   easting, p6 false northing). Nonzero on success. */
int32_t setusercoordsys1(int32_t projection, double p1, double p2, double p3, double p4,
                         double p5, double p6, double p7, double p8);

/* Stores in *text (when text is not NULL) the description of the error of the
   call before ("" when it succeeded). The text belongs to the library and stays
   valid until the next call. Returns the error's number (a geodll_error). */
int32_t geterrorcode(const char** text);

#ifdef __cplusplus
}
#endif

#endif
