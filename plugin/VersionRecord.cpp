// The module's version record, from the version the build gives.
#include "plugin/ModuleVersion.h"

extern "C" __attribute__((used, section(".vireo_version"))) const TVersionRecord VireoModuleVersion = {
    VersionSignature, (VIREO_VERSION_MAJOR << 16) | VIREO_VERSION_MINOR,
    (VIREO_VERSION_PATCH << 16) | VIREO_VERSION_TWEAK};
