/*
 * Lets eight threads read all entries of one shared res_archive at once and compares each result
 * with the original. The test itself takes no lock, so read_string has to cope with concurrent
 * calls, across three storage methods in one file.
 */
#include "tarvine/fs/res_archive.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "tarvine/fs/res_archive_writer.hpp"
#include "tarvine/testing/random_bytes.hpp"
#include "tarvine/testing/temp_dir.hpp"

namespace tarvine::fs {
namespace {

using tarvine::testing::random_bytes;
using tarvine::testing::spill;
using tarvine::testing::temp_dir;

TEST(ResArchiveThreads, EightThreadsReadAtOnce) {
    std::map<std::string, std::string> files;
    // Entry sizes differ, so a mixed-up buffer would show: entry 0 has 100 random bytes, entry 23
    // has 951 and then 1150 times z.
    for (int i = 0; i < 24; ++i)
        files[std::string("f").append(std::to_string(i))] =
            random_bytes(100 + i * 37, i) + std::string(static_cast<std::size_t>(i) * 50, 'z');
    std::vector<res_archive_record> records;
    // The record count before each insertion picks the method, so methods 0, 1 and 2 alternate in
    // name order, eight entries each.
    for (const auto& [name, data] : files)
        records.push_back(make_res_record(name, data, static_cast<uint32_t>(records.size() % 3)));
    temp_dir dir;
    spill(dir / "mixed.res", encode_res_archive(records, 1));
    res_archive archive((dir / "mixed.res").string());
    ASSERT_TRUE(archive.is_open());

    std::atomic<int> wrong{0};
    std::vector<std::thread> readers;
    for (int t = 0; t < 8; ++t)
        readers.emplace_back([&, t] {
            // Seeding with the thread number gives each thread its own repeatable order.
            std::mt19937 random(t);
            std::vector<std::string> order;
            for (const auto& entry : files)
                order.push_back(entry.first);
            for (int round = 0; round < 5; ++round) {
                std::shuffle(order.begin(), order.end(), random);
                for (const std::string& name : order)
                    if (archive.read_string(name) != files.at(name))
                        ++wrong;
            }
        });
    // Joining must come before the counter is checked and before the captured locals go away.
    for (auto& r : readers)
        r.join();
    EXPECT_EQ(wrong, 0);
}

}  // namespace
}  // namespace tarvine::fs
