/*
 * Looks up a Qt resource as ":/type/name" and returns a view of its bytes, which the caller does
 * not own; a missing resource gives an empty view.
 */
#include "skin/ResourceBytes.h"

#include <QResource>
#include <QString>

#include <mutex>
#include <unordered_map>

namespace {

// A compressed resource has no bytes of its own to point into: it is unpacked once and kept.
const QByteArray& Unpacked(const QResource& resource) {
    static std::mutex s_mutex;
    static std::unordered_map<QString, QByteArray> s_unpacked;
    const std::scoped_lock lock(s_mutex);
    // Entries are never erased, and a rehash does not move them, so the returned reference
    // outlives the lock. The lock also covers the unpacking, so no thread sees a half-filled
    // entry.
    auto [it, bInserted] = s_unpacked.try_emplace(resource.absoluteFilePath());
    if (bInserted)
        it->second = resource.uncompressedData();
    return it->second;
}

} // namespace

std::span<const std::uint8_t> ResourceBytes(const char* pszType, const char* pszName) {
    const QResource resource(
        QStringLiteral(":/%1/%2").arg(QString::fromLatin1(pszType), QString::fromLatin1(pszName)));
    if (!resource.isValid())
        return {};
    if (resource.compressionAlgorithm() == QResource::NoCompression)
        return {resource.data(), static_cast<std::size_t>(resource.size())};
    const QByteArray& bytes = Unpacked(resource);
    return {reinterpret_cast<const std::uint8_t*>(bytes.constData()),
            static_cast<std::size_t>(bytes.size())};
}
