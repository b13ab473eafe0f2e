// The module of the GIS writers (libbrindle_gis.so), which alone links GDAL.
#include "writers/OgrOutput.h"
#include "writers/WriterModules.h"

extern "C" __attribute__((visibility("default"))) void brindleExportOgr(brindle::preparation::RunContext& run) {
    brindle::writers::ExportOgr(run);
}
