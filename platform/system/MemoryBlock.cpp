#include "platform/system/MemoryBlock.h"

#include <cstdlib>
#include <new>
#include <sys/mman.h>
#include <unistd.h>

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kHeapOnly = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kHeapOnly = true;
#else
constexpr bool kHeapOnly = false;
#endif
#else
constexpr bool kHeapOnly = false;
#endif

// From this size a block is mapped: the size from which the C library maps a block of its own
// too, so a smaller one keeps the heap's reuse of pages already present.
constexpr std::size_t kMappedFromBytes = std::size_t{128} << 10;

std::size_t RoundUpToPages(std::size_t nBytes) {
    const auto nPage = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    return (nBytes + nPage - 1) / nPage * nPage;
}

} // namespace

CMemoryBlock::CMemoryBlock(std::size_t nBytes, Content content) {
    if (!kHeapOnly && nBytes >= kMappedFromBytes) {
        const std::size_t nMapped = RoundUpToPages(nBytes);
        // Mapped pages arrive zeroed, whatever the content asked.
        void* pData = ::mmap(nullptr, nMapped, PROT_READ | PROT_WRITE,
                             MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
        if (pData == MAP_FAILED)
            throw std::bad_alloc();
        m_pData = pData;
        m_nMapped = nMapped;
        return;
    }
    // One byte at least, so that an empty block still has an address of its own.
    const std::size_t nAsked = nBytes == 0 ? 1 : nBytes;
    m_pData = content == Content::Zeroed ? std::calloc(nAsked, 1) : std::malloc(nAsked);
    if (!m_pData)
        throw std::bad_alloc();
}

CMemoryBlock::~CMemoryBlock() {
    if (m_nMapped != 0)
        ::munmap(m_pData, m_nMapped);
    else
        std::free(m_pData);
}
