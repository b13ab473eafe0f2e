// A GIS file through GDAL/OGR's C API; see OgrFile.h.
#include "writers/OgrFile.h"

#include "platform/CodePage.h"
#include "platform/FileErrors.h"
#include "platform/I18n.h"
#include "writers/WriteWatch.h"

#include <cpl_error.h>
#include <gdal.h>
#include <ogr_api.h>
#include <ogr_srs_api.h>

#include <cerrno>
#include <system_error>
#include <type_traits>
#include <vector>

namespace brindle::writers {
namespace {

constexpr const char* kCannotCreate = N_("The file %s could not be created: %s");
constexpr const char* kCannotWrite = N_("The file %s could not be written: %s");
constexpr const char* kNoDriver = N_("GDAL has no driver %s");

struct DatasetClose {
    void operator()(GDALDatasetH dataset) const { GDALClose(dataset); }
};
struct FeatureDestroy {
    void operator()(OGRFeatureH feature) const { OGR_F_Destroy(feature); }
};
struct SrsRelease {
    void operator()(OGRSpatialReferenceH srs) const { OSRRelease(srs); }
};
using Dataset = std::unique_ptr<std::remove_pointer_t<GDALDatasetH>, DatasetClose>;
using Feature = std::unique_ptr<std::remove_pointer_t<OGRFeatureH>, FeatureDestroy>;
using Srs = std::unique_ptr<std::remove_pointer_t<OGRSpatialReferenceH>, SrsRelease>;

OGRFieldType ogrType(OgrFieldType type) {
    switch (type) {
        case OgrFieldType::Text: return OFTString;
        case OgrFieldType::Real: return OFTReal;
        case OgrFieldType::Integer: return OFTInteger;
        case OgrFieldType::Date: return OFTDate;
    }
    return OFTString;
}

// GDAL reports through a per-thread stack of handlers; while one of these
// lives, failures are kept for our exceptions instead of going to stderr.
class ErrorCapture {
public:
    ErrorCapture() { CPLPushErrorHandlerEx(&ErrorCapture::handle, this); }
    ~ErrorCapture() { CPLPopErrorHandler(); }
    ErrorCapture(const ErrorCapture&) = delete;
    ErrorCapture& operator=(const ErrorCapture&) = delete;

    // The last failure's text, else fallback.
    std::string failure(const std::string& fallback) const { return failure_.empty() ? fallback : failure_; }
    bool failed() const { return !failure_.empty(); }

private:
    static void CPL_STDCALL handle(CPLErr type, CPLErrorNum, const char* message) {
        auto* self = static_cast<ErrorCapture*>(CPLGetErrorHandlerUserData());
        if (self != nullptr && type >= CE_Failure) self->failure_ = message != nullptr && *message ? message : "?";
    }
    std::string failure_;
};

}  // namespace

struct OgrFile::Impl {
    std::filesystem::path path;
    std::unique_ptr<WriteWatch> watch;  // none when the driver checks its writes
    Dataset dataset;
    OGRLayerH layer = nullptr;  // owned by the dataset
    Feature feature;
    int fieldCount = 0;
    bool geometrySet = false;
    bool inTransaction = false;
    bool closed = false;

    Impl() = default;
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;
    // A file not closed (a failure, also in the constructor) is rolled back and removed.
    ~Impl() {
        if (closed || !dataset) return;
        const ErrorCapture quiet;
        feature.reset();
        if (inTransaction) GDALDatasetRollbackTransaction(dataset.get());
        dataset.reset();
        std::error_code ignored;
        std::filesystem::remove(path, ignored);
    }

    // A full disk in words, where the driver names only what it could not do then.
    [[noreturn]] void fail(const char* what, const ErrorCapture& errors, const std::string& fallback) const {
        const std::string why =
            platform::diskIsFull(path.parent_path()) ? platform::whyWriteFailed(ENOSPC) : errors.failure(fallback);
        throw OgrWriteError(platform::formatText(platform::tr(what), {path.string(), why}));
    }
};

OgrFile::OgrFile(const std::filesystem::path& file, const char* driverName, const OgrLayer& layer,
                 OgrWrites writes)
    : impl_(std::make_unique<Impl>()) {
    Impl& d = *impl_;
    const ErrorCapture errors;
    d.path = file;
    if (writes == OgrWrites::Watched) d.watch = std::make_unique<WriteWatch>();
    GDALDriverH driver = GDALGetDriverByName(driverName);
    if (driver == nullptr) {
        GDALAllRegister();
        driver = GDALGetDriverByName(driverName);
    }
    if (driver == nullptr) d.fail(kCannotCreate, errors, platform::formatText(platform::tr(kNoDriver), {driverName}));

    std::error_code ignored;
    std::filesystem::remove(file, ignored);  // a folder of that name stays, and creation names it
    const std::string name = d.watch ? d.watch->nameFor(file) : file.string();
    d.dataset.reset(GDALCreate(driver, name.c_str(), 0, 0, 0, GDT_Unknown, nullptr));
    if (!d.dataset) d.fail(kCannotCreate, errors, "GDALCreate");

    // The file as one transaction; formats without them (GeoJSON) are written
    // front to back in any case.
    const OGRErr started = GDALDatasetStartTransaction(d.dataset.get(), FALSE);
    if (started == OGRERR_NONE)
        d.inTransaction = true;
    else if (started != OGRERR_UNSUPPORTED_OPERATION)
        d.fail(kCannotCreate, errors, "StartTransaction");

    Srs srs(OSRNewSpatialReference(nullptr));
    if (!srs || OSRImportFromEPSG(srs.get(), layer.epsg) != OGRERR_NONE)
        d.fail(kCannotCreate, errors, "EPSG:" + std::to_string(layer.epsg));
    // Longitude first, as GIS files store it whatever the EPSG axis order.
    OSRSetAxisMappingStrategy(srs.get(), OAMS_TRADITIONAL_GIS_ORDER);
    const OGRwkbGeometryType type = layer.geometry == OgrGeometry::Point ? wkbPoint : wkbPolygon;
    std::vector<const char*> options(layer.options.begin(), layer.options.end());
    options.push_back(nullptr);  // GDAL's lists end in a null
    d.layer = GDALDatasetCreateLayer(d.dataset.get(), layer.name.c_str(), srs.get(), type,
                                     const_cast<char**>(options.data()));
    if (d.layer == nullptr) d.fail(kCannotCreate, errors, "CreateLayer");
    for (const OgrField& field : layer.fields) {
        OGRFieldDefnH definition = OGR_Fld_Create(field.name, ogrType(field.type));
        const OGRErr created = OGR_L_CreateField(d.layer, definition, FALSE);
        OGR_Fld_Destroy(definition);
        if (created != OGRERR_NONE) d.fail(kCannotCreate, errors, field.name);
    }
    d.fieldCount = static_cast<int>(layer.fields.size());
    d.feature.reset(OGR_F_Create(OGR_L_GetLayerDefn(d.layer)));
    if (!d.feature) d.fail(kCannotCreate, errors, "OGR_F_Create");
}

OgrFile::~OgrFile() = default;

void OgrFile::setText(int field, const std::string& utf8) {
    // The host's bytes need not be UTF-8; the file's must.
    if (platform::isAscii(utf8))
        OGR_F_SetFieldString(impl_->feature.get(), field, utf8.c_str());
    else
        OGR_F_SetFieldString(impl_->feature.get(), field, platform::wellFormedUtf8(utf8).c_str());
}

void OgrFile::setReal(int field, double value) { OGR_F_SetFieldDouble(impl_->feature.get(), field, value); }

void OgrFile::setInteger(int field, std::int64_t value) {
    OGR_F_SetFieldInteger64(impl_->feature.get(), field, static_cast<GIntBig>(value));
}

void OgrFile::setDate(int field, int year, int month, int day) {
    OGR_F_SetFieldDateTime(impl_->feature.get(), field, year, month, day, 0, 0, 0, 0);
}

void OgrFile::setPoint(double x, double y) {
    OGRFeatureH feature = impl_->feature.get();
    // The point of the previous feature is reused: one allocation for the whole file.
    OGRGeometryH point = OGR_F_GetGeometryRef(feature);
    if (point == nullptr || wkbFlatten(OGR_G_GetGeometryType(point)) != wkbPoint) {
        point = OGR_G_CreateGeometry(wkbPoint);
        OGR_F_SetGeometryDirectly(feature, point);
    }
    OGR_G_SetPoint_2D(point, 0, x, y);
    impl_->geometrySet = true;
}

void OgrFile::setPolygon(std::span<const spatial::LongLat> ring) {
    OGRGeometryH polygon = OGR_G_CreateGeometry(wkbPolygon);
    OGRGeometryH linearRing = OGR_G_CreateGeometry(wkbLinearRing);
    if (!ring.empty()) {
        // X and Y straight from the points, stepping over whole points; GDAL only reads them.
        auto* points = const_cast<spatial::LongLat*>(ring.data());
        OGR_G_SetPoints(linearRing, static_cast<int>(ring.size()), &points->X, sizeof(spatial::LongLat), &points->Y,
                        sizeof(spatial::LongLat), nullptr, 0);
    }
    OGR_G_AddGeometryDirectly(polygon, linearRing);
    OGR_F_SetGeometryDirectly(impl_->feature.get(), polygon);
    impl_->geometrySet = true;
}

void OgrFile::add() {
    Impl& d = *impl_;
    const ErrorCapture errors;
    OGRFeatureH feature = d.feature.get();
    if (!d.geometrySet) OGR_F_SetGeometryDirectly(feature, nullptr);
    if (OGR_L_CreateFeature(d.layer, feature) != OGRERR_NONE) d.fail(kCannotWrite, errors, "CreateFeature");
    // A write that failed ends the file now rather than after the last feature.
    if (d.watch && d.watch->error() != 0) d.fail(kCannotWrite, errors, platform::whyWriteFailed(d.watch->error()));
    // The next feature starts empty, keeping the geometry object for reuse.
    OGR_F_SetFID(feature, OGRNullFID);
    for (int i = 0; i < d.fieldCount; ++i) OGR_F_SetFieldNull(feature, i);
    d.geometrySet = false;
}

void OgrFile::close() {
    Impl& d = *impl_;
    const ErrorCapture errors;
    d.feature.reset();
    if (d.inTransaction) {
        if (GDALDatasetCommitTransaction(d.dataset.get()) != OGRERR_NONE) d.fail(kCannotWrite, errors, "Commit");
        d.inTransaction = false;
    }
    // Closing writes what a format keeps until the end (the spatial index, a
    // GeoJSON file's last bytes); its failures come through the handler.
    d.dataset.reset();
    d.closed = true;
    const int unwritten = d.watch ? d.watch->error() : 0;
    if (errors.failed() || unwritten != 0) {
        std::error_code ignored;
        std::filesystem::remove(d.path, ignored);
        d.fail(kCannotWrite, errors, unwritten != 0 ? platform::whyWriteFailed(unwritten) : "GDALClose");
    }
}

}  // namespace brindle::writers
