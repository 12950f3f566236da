/*
 * Runs files through the hand-over and checks which images are sent, what is refused and what the
 * user is told. A test writes real files into a temporary folder, then runs
 * ImageHandOver::handOver against a Recorder's callbacks or calls readHandedImages or
 * handOverProblem directly. The recorder's whole call log is compared, so an extra call fails a
 * test just as a missing or misplaced one does. The last test looks at the desktop entry that
 * offers uploads.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QImage>

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <fstream>

#include <zlib.h>

#include "Nuvlo_Capture/Shell/ImageHandOver.h"
#include "support/RunTask.h"

namespace {

using namespace nuvlo::capture;
namespace fs = std::filesystem;

// The path depends only on the process id, so tests running one after another in a process reuse
// it and rely on the destructor: a leftover pipe would make the next mkfifo fail. Two Folders
// alive at once would share one directory.
struct Folder {
    fs::path path = fs::temp_directory_path() / ("hand-over-" + std::to_string(::getpid()));
    Folder() { fs::create_directories(path); }
    ~Folder() { fs::remove_all(path); }
    std::string write(const std::string& name, const QByteArray& bytes) const {
        const fs::path file = path / name;
        std::ofstream(file, std::ios::binary).write(bytes.data(), bytes.size());
        return file.string();
    }
};

QByteArray png(int width, int height, QColor color) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// CRC-32 as PNG chunks carry it, bit by bit with the low bit first. `0u - (crc & 1u)` is all ones
// when the low bit is set and zero otherwise, so the polynomial is mixed in only for a set bit,
// without a branch.
std::uint32_t crc32(const QByteArray& data) {
    std::uint32_t crc = 0xFFFFFFFF;
    for (const char byte : data) {
        // Without the cast a negative char such as 0x89 would be sign-extended and flip the upper
        // 24 bits too.
        crc ^= std::uint8_t(byte);
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// A few hundred bytes that claim 40000 x 40000 pixels: decoding it would need gigabytes.
QByteArray pngClaiming(std::uint32_t width, std::uint32_t height) {
    QByteArray bytes = png(1, 1, Qt::red);
    // Offset 12 skips the 8-byte signature and the 4-byte chunk length.
    QByteArray ihdr = bytes.mid(12, 17);  // "IHDR" and its 13 bytes
    // Both numbers are big-endian, width at 4 to 7 and height at 8 to 11: 40000 is 0x9C40, stored
    // as 00 00 9C 40. The pixel data further on stays that of a single pixel.
    for (int i = 0; i < 4; ++i) {
        ihdr[4 + i] = char(width >> (24 - 8 * i));
        ihdr[8 + i] = char(height >> (24 - 8 * i));
    }
    const std::uint32_t crc = crc32(ihdr);
    bytes.replace(12, 17, ihdr);
    // The checksum follows the 17 bytes it covers, at 12 + 17 = 29. With the old one left in, a
    // decoder could reject the header as damaged, and the claimed size would not be what is
    // tested.
    for (int i = 0; i < 4; ++i) bytes[29 + i] = char(crc >> (24 - 8 * i));
    return bytes;
}

// The callbacks hold `this`, so a recorder has to stay in place and outlive the hand-over that
// uses it. `sent` keeps only the images of the latest post or schedule.
struct Recorder {
    bool destination = true;
    std::vector<std::string> calls;
    std::vector<QImage> sent;
    std::vector<std::string> told;  // what the user was told
    // The second callback answers with `destination` and leaves no entry in `calls`, so the
    // expected logs say nothing about when it is asked.
    ImageHandOver::Target target() {
        return {
            [this] { calls.push_back("openAISession"); },
            [this] { return destination; },
            [this](std::vector<QImage> images) {
                calls.push_back("post " + std::to_string(images.size()));
                sent = std::move(images);
            },
            [this](std::vector<QImage> images) {
                calls.push_back("schedule " + std::to_string(images.size()));
                sent = std::move(images);
            },
            [this] { calls.push_back("SizeExceedLimitAlert"); },
            [this](const std::string& why) { told.push_back(why); },
        };
    }
};

TEST(ImageHandOver, ImagesAreSentInOrderAndNonImagesLeftOut) {
    Folder folder;
    const auto red = folder.write("red.png", png(40, 30, Qt::red));
    // Placed between the pictures, so that passing over it can be told apart from stopping at it.
    const auto text = folder.write("notes.txt", "just text");
    const auto blue = folder.write("blue.png", png(20, 10, Qt::blue));
    for (const bool destination : {true, false}) {
        Recorder recorder;
        recorder.destination = destination;
        ImageHandOver handOver(recorder.target());
        nuvlo::testing::runTask(handOver.handOver({red, text, blue}));
        EXPECT_EQ(recorder.calls, (std::vector<std::string>{"openAISession", destination ? "post 2" : "schedule 2"}));
        ASSERT_EQ(recorder.sent.size(), 2u);
        EXPECT_EQ(recorder.sent[0].size(), QSize(40, 30));
        EXPECT_EQ(recorder.sent[0].pixelColor(0, 0), QColor(Qt::red));
        EXPECT_EQ(recorder.sent[1].size(), QSize(20, 10));
    }
}

TEST(ImageHandOver, OneRefusedFileRefusesTheWholeHandOver) {
    Folder folder;
    const auto small = folder.write("small.png", png(4, 4, Qt::green));
    // A valid picture padded to the exact limit (trailing bytes do not bother the decoder) passes;
    // one byte more refuses everything.
    QByteArray atLimit = png(4, 4, Qt::green);
    atLimit.append(QByteArray(int(kLargestHandedFile - atLimit.size()), '\0'));
    const auto exactlyLimit = folder.write("limit.png", atLimit);
    const auto overLimit = folder.write("over.png", atLimit + QByteArray(1, '\0'));
    // An ordinary open of a pipe for reading blocks until a writer comes, so a hand-over that
    // tried it would hang here instead of refusing.
    const std::string pipe = (folder.path / "pipe.png").string();
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    fs::create_directories(folder.path / "folder.png");
    const std::string linkToSmall = (folder.path / "link.png").string();
    fs::create_symlink(small, linkToSmall);

    struct Case {
        const char* name;
        std::vector<std::string> files;
        // The complete log expected. A refusal row has no post, even where the good small.png
        // stands beside the bad file.
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {"at the limit", {small, exactlyLimit}, {"openAISession", "post 2"}},
        {"one byte over", {small, overLimit}, {"openAISession", "SizeExceedLimitAlert"}},
        {"missing file", {small, (folder.path / "gone.png").string()}, {"openAISession", "SizeExceedLimitAlert"}},
        {"a pipe is never read", {pipe, small}, {"openAISession", "SizeExceedLimitAlert"}},
        {"a folder", {(folder.path / "folder.png").string()}, {"openAISession", "SizeExceedLimitAlert"}},
        {"a link to a regular file", {linkToSmall}, {"openAISession", "post 1"}},
    };
    for (const Case& c : cases) {
        Recorder recorder;
        ImageHandOver handOver(recorder.target());
        nuvlo::testing::runTask(handOver.handOver(c.files), std::chrono::seconds(10));
        EXPECT_EQ(recorder.calls, c.calls) << c.name;
        // A refusal is told to the user, naming the file; a hand-over that was sent tells nothing.
        const bool refused = c.calls.back() == "SizeExceedLimitAlert";
        ASSERT_EQ(recorder.told.size(), refused ? 1u : 0u) << c.name;
        if (refused) {
            EXPECT_NE(recorder.told[0].find(folder.path.string()), std::string::npos) << recorder.told[0];
        }
    }
}

// The start that names the files says what is wrong with them before any window opens; what is
// too large stays the running program's to answer with its size alert.
TEST(ImageHandOver, TheNamingStartRefusesWhatIsNoImageByItsContent) {
    Folder folder;
    const auto picture = folder.write("picture.png", png(4, 4, Qt::green));
    const auto pictureNamedAsText = folder.write("notes.txt", png(4, 4, Qt::blue));
    const auto text = folder.write("report.png", QByteArray("Quarterly report\nnothing to see\n"));
    const auto empty = folder.write("empty.png", QByteArray());
    // Zero bytes are no image either, yet the table expects no problem for this file, so its size
    // has to count ahead of its content.
    const auto oversized = folder.write("over.png", QByteArray(int(kLargestHandedFile + 1), '\0'));
    const std::string pipe = (folder.path / "pipe.png").string();
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const std::string missing = (folder.path / "gone.png").string();

    struct Case {
        const char* name;
        std::vector<std::string> files;
        std::string problemNames;  // the file the problem names; empty: no problem
    };
    const Case cases[] = {
        {"pictures, whatever their names", {picture, pictureNamedAsText}, ""},
        {"text named as a picture", {picture, text}, text},
        {"an empty file", {empty}, empty},
        {"too large is the running program's to say", {oversized, picture}, ""},
        {"a pipe is never read", {pipe}, pipe},
        {"a missing file", {picture, missing}, missing},
    };
    for (const Case& c : cases) {
        const std::string problem = handOverProblem(c.files);
        if (c.problemNames.empty()) {
            EXPECT_EQ(problem, "") << c.name;
        } else {
            EXPECT_TRUE(problem.starts_with(c.problemNames + ": ")) << c.name << ": " << problem;
        }
    }
}

TEST(ImageHandOver, NothingDecodableSendsNothing) {
    Folder folder;
    const auto text = folder.write("a.txt", "text");
    const auto bomb = folder.write("bomb.png", pngClaiming(40000, 40000));
    struct Case {
        const char* name;
        std::vector<std::string> files;
        std::vector<std::string> calls;
        bool toldWhy;  // told the refusal's reason, else that no file is an image
    };
    const Case cases[] = {
        {"no image", {text}, {"openAISession"}, false},
        // Its header claims more pixels than a hand-over takes: refused before it is decoded.
        {"a bomb", {text, bomb}, {"openAISession", "SizeExceedLimitAlert"}, true},
    };
    for (const Case& c : cases) {
        for (const bool destination : {true, false}) {
            Recorder recorder;
            recorder.destination = destination;
            ImageHandOver handOver(recorder.target());
            nuvlo::testing::runTask(handOver.handOver(c.files));
            EXPECT_EQ(recorder.calls, c.calls) << c.name;
            ASSERT_EQ(recorder.told.size(), 1u) << c.name;
            if (c.toldWhy) {
                EXPECT_NE(recorder.told[0].find("bomb.png"), std::string::npos) << recorder.told[0];
            } else {
                EXPECT_EQ(recorder.told[0], "None of the files is an image.");
            }
        }
    }
    // The same header with a size that fits decodes (so the refusal above is the size's doing).
    const auto fits = readHandedImages({folder.write("fits.png", pngClaiming(1, 1))});
    EXPECT_EQ(fits.images.size(), 1u);
}

// A real PNG of `side` x `side` transparent RGBA pixels: a quarter of a megabyte on disk for
// 8000 x 8000, which decodes to 244 MiB. Made row by row, never holding the pixels.
QByteArray pngBomb(std::uint32_t side) {
    // A chunk is length, type, data and checksum. The length counts the data alone, while the
    // checksum covers type and data together, hence `typed`.
    auto chunk = [](const char* type, const QByteArray& data) {
        QByteArray out;
        for (int i = 0; i < 4; ++i) out += char(std::uint32_t(data.size()) >> (24 - 8 * i));
        const QByteArray typed = QByteArray(type) + data;
        out += typed;
        const std::uint32_t crc = crc32(typed);
        for (int i = 0; i < 4; ++i) out += char(crc >> (24 - 8 * i));
        return out;
    };
    QByteArray header(13, '\0');
    // Width fills bytes 0 to 3 and height bytes 4 to 7; 8000 is 0x1F40, so each ends in 1F 40.
    // Bytes 10 to 12 stay zero: standard compression and filtering, no interlacing.
    for (int i = 0; i < 4; ++i) header[i] = header[4 + i] = char(side >> (24 - 8 * i));
    header[8] = 8;  // bits per channel
    header[9] = 6;  // RGBA
    // One row serves for the whole picture, as each is the same zeros: for 8000 that is 1 + 32000
    // = 32001 bytes.
    const std::vector<unsigned char> row(1 + std::size_t(side) * 4, 0);  // filter byte, then pixels
    z_stream z{};
    deflateInit(&z, Z_BEST_COMPRESSION);
    QByteArray compressed;
    char buffer[64 * 1024];
    for (std::uint32_t y = 0; y < side; ++y) {
        z.next_in = const_cast<Bytef*>(row.data());
        z.avail_in = uInt(row.size());
        // Only the last row asks deflate to finish; without that the stream would lack its end and
        // whatever output is still buffered.
        const int flush = y + 1 == side ? Z_FINISH : Z_NO_FLUSH;
        // A completely filled buffer may mean that more output is waiting, so the call repeats
        // until some room is left over.
        do {
            z.next_out = reinterpret_cast<Bytef*>(buffer);
            z.avail_out = sizeof buffer;
            deflate(&z, flush);
            compressed.append(buffer, qsizetype(sizeof buffer - z.avail_out));
        } while (z.avail_out == 0);
    }
    deflateEnd(&z);
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header) + chunk("IDAT", compressed) + chunk("IEND", {});
}

TEST(ImageHandOver, OneHandOverTakesAtMostItsFilesAndPixelsAndRefusesTheRest) {
    Folder folder;
    const auto small = folder.write("small.png", png(30, 20, Qt::red));
    const QByteArray bomb = pngBomb(8000);
    ASSERT_LT(bomb.size(), 512 * 1024);
    std::vector<std::string> bombs;
    for (int i = 0; i < 8; ++i) bombs.push_back(folder.write("bomb" + std::to_string(i) + ".png", bomb));
    // Within the cap, a large picture decodes as it is.
    const auto large = folder.write("large.png", pngBomb(4000));
    std::vector<std::string> many(kMostHandedFiles + 5, small);

    struct Case {
        const char* name;
        std::vector<std::string> files;
        std::size_t sent;
    };
    // A large picture has 16,000,000 pixels, so three sent means that 48,000,000 fit and
    // 64,000,000 do not. The small one behind the fourth is left out as well: reading does not
    // skip ahead to something that fits.
    std::vector<Case> cases{
        {"eight bombs after a picture", {small}, 1},
        {"more files than taken", many, kMostHandedFiles},
        {"pictures until the pixels run out", {large, large, large, large, small}, 3},
    };
    cases[0].files.insert(cases[0].files.end(), bombs.begin(), bombs.end());
    for (const Case& c : cases) {
        const HandedImages handed = readHandedImages(c.files);
        // Reaching a cap sets `cut`, not `refused`: the images read up to then are kept.
        EXPECT_FALSE(handed.refused) << c.name;
        EXPECT_TRUE(handed.cut) << c.name;
        ASSERT_EQ(handed.images.size(), c.sent) << c.name;
        std::int64_t decodedBytes = 0;
        for (const auto& image : handed.images) decodedBytes += image.sizeInBytes();
        EXPECT_LE(decodedBytes, kMostHandedPixels * 4) << c.name;
    }
    EXPECT_EQ(readHandedImages({large}).images.front().size(), QSize(4000, 4000));

    // The pictures before the cap are sent, and the user hears that the rest were too large.
    Recorder recorder;
    ImageHandOver handOver(recorder.target());
    nuvlo::testing::runTask(handOver.handOver(cases[0].files), std::chrono::seconds(30));
    // The alert comes ahead of the post, and the one picture is still sent, unlike a refusal,
    // which posts nothing.
    EXPECT_EQ(recorder.calls, (std::vector<std::string>{"openAISession", "SizeExceedLimitAlert", "post 1"}));
}

}  // namespace

#include <QImageReader>

#include "Nuvlo_Capture/Shell/ImageUploadEntry.h"

namespace {

TEST(ImageUploadEntry, OffersOnlyDecodableImageTypesAndStartsAnUpload) {
    const auto entry = nuvlo::capture::imageUploadEntry("app.nuvlo.capture", "Nuvlo Capture", "/usr/bin/nuvlo-capture");
    const std::string text = nuvlo::platform::desktopEntryText(entry);
    // The newlines on both sides make this match the whole Exec line; %F is the desktop entry code
    // for a list of files.
    EXPECT_NE(text.find("\nExec=/usr/bin/nuvlo-capture --upload %F\n"), std::string::npos) << text;
    EXPECT_NE(text.find("image/png;"), std::string::npos);
    EXPECT_NE(text.find("image/jpeg;"), std::string::npos);
    EXPECT_EQ(text.find("x-scheme-handler"), std::string::npos);
    // A type that Qt has no reader for would offer an upload that cannot be decoded, so each one
    // is held against the formats this Qt installation reads.
    for (const auto& type : entry.fileTypes) EXPECT_TRUE(QImageReader::supportedMimeTypes().contains(QByteArray::fromStdString(type))) << type;
}

}  // namespace
