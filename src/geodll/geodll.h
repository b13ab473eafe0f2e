/* The geodetic library's C interface. System numbers are unsigned 16-bit values
   widened to 32 bits; X is the longitude or easting, Y the latitude or northing.
   Calls are made one at a time; the library keeps its transformation objects
   between calls. */
#ifndef BRINDLE_GEODLL_H
#define BRINDLE_GEODLL_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Sets the language of the error texts (1 German, 2 English). Nonzero on success. */
int32_t setlanguage(uint32_t language);

/* Transforms (sourceX, sourceY) of one system into another. sourceText and
   targetText are not used (pass NULL). Nonzero on success; targetX and targetY
   are written. On failure 0, and geterrorcode tells why. */
uint16_t coordtrans(double sourceX, double sourceY, const char* sourceText,
                    uint32_t sourceCoordSys, uint32_t sourceRefSys,
                    double* targetX, double* targetY, char* targetText,
                    uint32_t targetCoordSys, uint32_t targetRefSys, uint32_t targetStrip);

/* The same transformation with the argument order of the three-dimensional
   variant; sourceStrip, targetStrip and heightMode are accepted and not used. */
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

/* Stores in *text the description of the last error ("" when none). The text
   belongs to the library and stays valid until the next call. Returns the
   number of the last error, 0 when none. */
int32_t geterrorcode(const char** text);

#ifdef __cplusplus
}
#endif

#endif
