#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <algorithm>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Nuvlo_Capture/Recognition/TextRecognizerModule.h"
#include "support/RunTask.h"

namespace {

using nuvlo::capture::RecognitionLanguages;
using nuvlo::capture::TextRecognitionError;
using nuvlo::capture::TextRecognizerModule;
using nuvlo::capture::TextRecognizerModuleError;
using Reason = TextRecognizerModuleError::Reason;

const QString kBuiltModules = QStringLiteral(NUVLO_MODULE_BUILD_DIR);

// Whether a file of that path is mapped into this process now.
bool isMapped(const QString& path) {
    std::ifstream maps("/proc/self/maps");
    const std::string wanted = path.toStdString();
    for (std::string line; std::getline(maps, line);) {
        if (line.ends_with(wanted)) return true;
    }
    return false;
}

QImage renderedLine(const QString& text) {
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(24);
    QImage image(640, 64, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(16, 40, text);
    return image;
}

std::string readWithModule(const std::shared_ptr<TextRecognizerModule>& module) {
    const std::shared_ptr<nuvlo::capture::TextRecognizer> recognizer = module->makeRecognizer({RecognitionLanguages{{"en-US"}}, 1, {}, {}});
    return nuvlo::testing::runTask(recognizer->recognize(renderedLine(QStringLiteral("Invoice 4721 was paid"))), std::chrono::seconds(60));
}

// The module is mapped once loaded and reads with a recogniser of its making, which outlives the
// loader's object, before and after its engines are released; loaded again, it reads as well, and
// it stays mapped when all are gone (objects of its making may still wait in the event loop).
TEST(TextRecognizerModule, LoadsReadsAndLoadsAgain) {
    const QString path = QDir(kBuiltModules).filePath(TextRecognizerModule::fileName());
    {
        std::shared_ptr<TextRecognizerModule> module = TextRecognizerModule::load(kBuiltModules);
        EXPECT_EQ(module->path(), path);
        ASSERT_TRUE(isMapped(path));
        const auto installed = module->installedLanguageData();
        EXPECT_NE(std::find(installed.begin(), installed.end(), "eng"), installed.end());
        auto recognizer = module->makeRecognizer({RecognitionLanguages{{"en-US"}}, 1, {}, {}});
        module.reset();
        const std::string text =
            nuvlo::testing::runTask(recognizer->recognize(renderedLine(QStringLiteral("Invoice 4721 was paid"))), std::chrono::seconds(60));
        EXPECT_NE(text.find("4721"), std::string::npos) << text;
        // The release lets the engines go; the next reading loads them again.
        recognizer->releaseEngines();
        const std::string afterRelease =
            nuvlo::testing::runTask(recognizer->recognize(renderedLine(QStringLiteral("Invoice 4721 was paid"))), std::chrono::seconds(60));
        EXPECT_EQ(afterRelease, text);
    }
    const std::shared_ptr<TextRecognizerModule> loadedAgain = TextRecognizerModule::load(kBuiltModules);
    const std::string again = readWithModule(loadedAgain);
    EXPECT_NE(again.find("4721"), std::string::npos) << again;
    EXPECT_TRUE(isMapped(path));
}

// A module that cannot be used fails with its reason, as a recognition error the capture queue
// reports like any other.
TEST(TextRecognizerModule, AModuleThatCannotBeUsedFailsWithItsReason) {
    struct Case {
        const char* name;
        std::function<void(const QString& file)> place;  // puts something (or nothing) at the module's path
        Reason reason;
    };
    const std::vector<Case> cases{
        {"missing", [](const QString&) {}, Reason::notFound},
        {"not a library", [](const QString& file) {
             QFile text(file);
             ASSERT_TRUE(text.open(QIODevice::WriteOnly));
             text.write("not an ELF file\n");
         }, Reason::notLoadable},
        {"a library without the entry", [](const QString& file) {
             ASSERT_TRUE(QFile::copy(QStringLiteral("/usr/lib/x86_64-linux-gnu/libz.so.1"), file));
         }, Reason::noEntry},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        QTemporaryDir folder;
        each.place(folder.filePath(TextRecognizerModule::fileName()));
        try {
            TextRecognizerModule::load(folder.path());
            ADD_FAILURE() << "loaded";
        } catch (const TextRecognizerModuleError& error) {
            EXPECT_EQ(error.reason(), each.reason);
            EXPECT_NE(std::string(error.what()).find(folder.filePath(TextRecognizerModule::fileName()).toStdString()), std::string::npos)
                << error.what();
            const TextRecognitionError& asRecognition = error;
            EXPECT_STREQ(asRecognition.what(), error.what());
        }
    }
}

}  // namespace
