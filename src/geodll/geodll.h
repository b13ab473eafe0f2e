/* The geodetic library's C interface. System numbers are unsigned 16-bit values
   widened to 32 bits; X is the longitude or easting, Y the latitude or northing.
   Calls are made one at a time; the library keeps its transformation objects
   between calls.

   Coordinate systems: 0 and 6 geographic (decimal degrees), 2 Gauss-Krueger
   3-degree zones (strip 1 to 120 = zone, central meridian 3 x zone, easting
   zone x 1000000 + 500000), 3 UTM north (strip 1 to 60 = zone), 54 Belgian
   Lambert 72, 1000 the user system. Reference systems: 0 WGS 84, 10 ETRS89,
   17 DHDN (through the BeTA2007 grid), 34 Belge 1972. A projected system lies
   on the datum of the reference system it is given with. A target strip of 0
   takes the zone in which the (geographic) source longitude lies; a
   Gauss-Krueger source takes its zone from the millions of its easting.

   Error numbers of geterrorcode: 0 none, 1 unknown coordinate system, 2 unknown
   reference system, 3 strip or zone unusable, 4 user system not defined, 5 user
   system invalid, 6 point not transformable, 7 invalid argument, 8 unknown
   language, 9 PROJ data missing or unusable, 10 internal failure. */
#ifndef BRINDLE_GEODLL_H
#define BRINDLE_GEODLL_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Sets the language of the error texts (1 German, 2 English; English until set).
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

/* Defines the user system, coordinate system 1000, on the datum of the reference
   system it is later used with. projection 1: transverse Mercator (p1 central
   meridian, p2 latitude of origin, p3 scale factor, p4 false easting, p5 false
   northing); 2: Lambert conformal conic with two standard parallels (p1 central
   meridian, p2 latitude of origin, p3 and p4 standard parallels, p5 false
   easting, p6 false northing). Nonzero on success. */
int32_t setusercoordsys1(int32_t projection, double p1, double p2, double p3, double p4,
                         double p5, double p6, double p7, double p8);

/* Stores in *text (when text is not NULL) the description of the error of the
   call before ("" when it succeeded). The text belongs to the library and stays
   valid until the next call. Returns the error's number, 0 when none. */
int32_t geterrorcode(const char** text);

#ifdef __cplusplus
}
#endif

#endif
