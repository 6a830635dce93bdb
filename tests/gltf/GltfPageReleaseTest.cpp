#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "engine/assets/gltf/GltfDocument.h"

using engine::assets::GltfDocument;

namespace {

// Resident kilobytes of the mapping that starts at `start` (/proc/self/smaps).
long residentKiB(const void* start) {
    char head[32];
    std::snprintf(head, sizeof head, "%lx-", reinterpret_cast<unsigned long>(start));
    std::ifstream in("/proc/self/smaps");
    std::string line;
    bool inside = false;
    while (std::getline(in, line)) {
        if (line.find('-') != std::string::npos && line.find(' ') > line.find('-') &&
            std::isxdigit(static_cast<unsigned char>(line[0])))
            inside = line.rfind(head, 0) == 0;
        else if (inside && line.rfind("Rss:", 0) == 0)
            return std::stol(line.substr(4));
    }
    return -1;
}

// A file's mapping, read whole (every page resident), as the loader maps a kept bundle.
struct Mapping {
    static constexpr std::size_t kSize = 4 << 20;
    std::filesystem::path file = std::filesystem::temp_directory_path() / ("pv-release-" + std::to_string(::getpid()));
    const std::uint8_t* data = nullptr;
    Mapping() {
        std::ofstream(file, std::ios::binary).write(std::vector<char>(kSize, 7).data(), kSize);
        const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
        data = static_cast<const std::uint8_t*>(::mmap(nullptr, kSize, PROT_READ, MAP_PRIVATE, fd, 0));
        ::close(fd);
        volatile std::uint8_t sum = 0;
        for (std::size_t i = 0; i < kSize; i += 4096) sum = static_cast<std::uint8_t>(sum + data[i]);
    }
    ~Mapping() {
        ::munmap(const_cast<std::uint8_t*>(data), kSize);
        std::filesystem::remove(file);
    }
};

}  // namespace

// A large file's accessors are mostly smaller than a page and read one after the other: their
// pages go as the reading passes them, whoever reads which piece; the bytes read stay the same.
TEST(GltfPageRelease, PiecesReadInTurnHandBackTheirPagesWhole) {
    struct Case {
        const char* name;
        std::size_t piece, gap;
        long mostResidentKiB;  // after reading the whole file in pieces
    };
    const Case cases[] = {
        {"pieces of 900 bytes, back to back", 900, 0, 16},
        {"pieces of 900 bytes, 4-byte aligned", 900, 3, 16},
        {"pieces of 3 pages", 3 * 4096 + 100, 0, 16},
        {"pieces far apart stay", 900, 3000, 4 << 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Mapping m;
        ASSERT_GE(residentKiB(m.data), 4000);
        GltfDocument doc;
        doc.releasable = {m.data, Mapping::kSize};
        for (std::size_t at = 0; at + c.piece <= Mapping::kSize; at += c.piece + c.gap)
            doc.release(m.data + at, c.piece);
        EXPECT_LE(residentKiB(m.data), c.mostResidentKiB);
        EXPECT_EQ(m.data[Mapping::kSize / 2], 7) << "a page handed back reads the file again";
    }
    // Bytes that are not the loader's own mapping are never touched.
    Mapping m;
    GltfDocument doc;
    doc.releasable = {m.data, 4096};
    doc.release(m.data + 8192, 1 << 20);
    EXPECT_GE(residentKiB(m.data), 4000);
}
