// The spatial module in one include: definitions and their conversions, the
// geodetic library's binding, and the grid-square centres.
//
//   platform::RecordingFeedback feedback;           // or the run's feedback
//   GeodeticBinding library(addinFolder, feedback);  // loads the library; outlives the list
//   TSpatialSystemList list(addinFolder, library, feedback);  // loads *.xml
//   TSpatialSystem* qqq = list.FindSystem("QQQ");   // null when no such definition
//   std::string ref = qqq->LatLongToRef("52.03", "9.07");  // "3920324" or "LTLN: ..."
//
//   GridCentre c = GridSquareCentre("39203B5", NotationOfSystem("QYX"));
//   TLatLong centre = CentreToOutputLatLong(library, c.X, c.Y);
#pragma once

#include "spatial/GeoDll32.h"
#include "spatial/GeodeticCalls.h"
#include "spatial/GridSquareCentre.h"
#include "spatial/GridloreException.h"
#include "spatial/SpatialSystem.h"
#include "spatial/SpatialSystemList.h"
