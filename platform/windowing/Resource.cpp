/*
 * Finds resources in Qt's resource system by type and name and hands out their bytes and size.
 * FindResource does the work once per path and keeps a record in a static map; the HRSRC is that
 * record's address, which LoadResource and SizeofResource cast back. Records are not removed, so
 * handles and data pointers stay good while the map lives.
 */
#include "platform/windowing/Resource.h"

#include <QByteArray>
#include <QFileInfo>
#include <QResource>
#include <QString>

#include <map>
#include <memory>
#include <string>

namespace {
// One loaded resource. The bytes are the resource system's own when stored plainly, else an
// unpacked copy held here.
struct LoadedResource {
    QByteArray unpacked;
    const void* pData = nullptr;
    DWORD nSize = 0;
};

std::string PathPart(const char* lpsz) {
    // A numeric name travels in the pointer itself and must not be read as text: 129 becomes
    // "129".
    if (IS_INTRESOURCE(lpsz))
        return std::to_string(reinterpret_cast<std::uintptr_t>(lpsz));
    return lpsz;
}

std::map<std::string, std::unique_ptr<LoadedResource>>& Loaded() {
    static std::map<std::string, std::unique_ptr<LoadedResource>> s_loaded;
    return s_loaded;
}
} // namespace

HRSRC FindResource(HMODULE, const char* lpName, const char* lpType) {
    if (!lpName || !lpType || IS_INTRESOURCE(lpType))
        return nullptr;
    const std::string path = ":/" + PathPart(lpType) + "/" + PathPart(lpName);
    auto& loaded = Loaded();
    if (const auto it = loaded.find(path); it != loaded.end())
        return reinterpret_cast<HRSRC>(it->second.get());

    const QString qpath = QString::fromStdString(path);
    QResource resource(qpath);
    // A resource directory is valid to QResource too, so the path must also be a file.
    if (!resource.isValid() || !QFileInfo(qpath).isFile())
        return nullptr;
    auto pLoaded = std::make_unique<LoadedResource>();
    if (resource.compressionAlgorithm() == QResource::NoCompression) {
        pLoaded->pData = resource.data();
        pLoaded->nSize = static_cast<DWORD>(resource.size());
    } else {
        pLoaded->unpacked = resource.uncompressedData();
        // Points into the record's own array, which stays put when the unique_ptr moves into the
        // map.
        pLoaded->pData = pLoaded->unpacked.constData();
        pLoaded->nSize = static_cast<DWORD>(pLoaded->unpacked.size());
    }
    return reinterpret_cast<HRSRC>(loaded.emplace(path, std::move(pLoaded)).first->second.get());
}

HGLOBAL LoadResource(HMODULE, HRSRC hResInfo) {
    return hResInfo ? reinterpret_cast<const LoadedResource*>(hResInfo)->pData : nullptr;
}

const void* LockResource(HGLOBAL hResData) {
    return hResData;
}

DWORD SizeofResource(HMODULE, HRSRC hResInfo) {
    return hResInfo ? reinterpret_cast<const LoadedResource*>(hResInfo)->nSize : 0;
}
