// The module of the map writers (libbrindle_maps.so), which alone links Cairo and Pango.
#include "writers/MapOutput.h"
#include "writers/WriterModules.h"

extern "C" {
__attribute__((visibility("default"))) void brindleExportPdfMaps(brindle::preparation::RunContext& run) {
    brindle::writers::ExportPdfMaps(run);
}
__attribute__((visibility("default"))) void brindleExportPngMaps(brindle::preparation::RunContext& run) {
    brindle::writers::ExportPngMaps(run);
}
__attribute__((visibility("default"))) void brindleExportSvgMaps(brindle::preparation::RunContext& run) {
    brindle::writers::ExportSvgMaps(run);
}
}
