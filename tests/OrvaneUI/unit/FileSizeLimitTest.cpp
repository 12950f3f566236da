#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "OrvaneUI/Intake/FileSizeLimit.h"

namespace {

using namespace orvane::ui;

QString fileOf(const QTemporaryDir& folder, const QString& name, qint64 size) {
    const QString path = folder.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    EXPECT_TRUE(file.resize(size));
    return path;
}

TEST(FileSizeLimit, OnTheOpenedRegularFile) {
    constexpr std::int64_t max = 1000;
    QTemporaryDir folder;
    const QString large = fileOf(folder, "large.bin", max + 1);
    const QString small = fileOf(folder, "small.bin", 10);
    ASSERT_TRUE(QFile::link(large, folder.filePath("link-to-large")));
    ASSERT_TRUE(QFile::link(small, folder.filePath("link-to-small")));
    ASSERT_TRUE(QDir(folder.path()).mkdir("folder"));
    const struct {
        QString path;
        std::optional<std::int64_t> size;
        bool passes;
    } cases[] = {
        {fileOf(folder, "under.bin", max - 1), max - 1, true},
        {fileOf(folder, "exact.bin", max), max, true},
        {large, max + 1, false},
        {fileOf(folder, "empty.bin", 0), 0, true},
        {folder.filePath("folder"), std::nullopt, false},
        {folder.filePath("link-to-large"), std::nullopt, false},
        {folder.filePath("link-to-small"), std::nullopt, false},
        {folder.filePath("missing.bin"), std::nullopt, false},
        {"/dev/null", std::nullopt, false},
        // The kernel's views report small sizes whatever they hold (an environment's secrets,
        // a process's memory map, device controls).
        {"/proc/self/environ", std::nullopt, false},
        {"/proc/self/pagemap", std::nullopt, false},
        {"/proc/self/status", std::nullopt, false},
        {"/sys/devices/system/cpu/online", std::nullopt, false},
        {"/sys/kernel/mm/transparent_hugepage/enabled", std::nullopt, false},
    };
    for (const auto& c : cases) {
        const auto size = openedRegularFileSize(c.path);
        EXPECT_EQ(size, c.size) << c.path.toStdString();
        EXPECT_EQ(size && isWithinSizeLimit(*size, max), c.passes) << c.path.toStdString();
    }
}

TEST(FileSizeLimit, AlertText) {
    const struct {
        std::optional<std::int64_t> max;
        const char* text;
    } cases[] = {
        {1048576, "Some of them have exceeded the maximum size limit: 1024.0KB"},
        {1048577, "Some of them have exceeded the maximum size limit: 1.0MB"},
        {10485760, "Some of them have exceeded the maximum size limit: 10.0MB"},
        {512, "Some of them have exceeded the maximum size limit: 0.5KB"},
        {1000, "Some of them have exceeded the maximum size limit: 1.0KB"},
        {std::nullopt, "Some of them have exceeded the maximum size limit: "},
    };
    for (const auto& c : cases) EXPECT_EQ(sizeLimitAlertText(c.max), c.text);
}

}  // namespace
