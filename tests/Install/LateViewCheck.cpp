// Loads the kit's late view modules from the folder given, as the installed program loads them
// from its own, and makes a video player and a GPU view with them. Exits 0 when every module
// loads and is of the kit's version; otherwise says on stderr which one failed and why.
//   nuvlo-late-view-check <module folder>

#include <QApplication>

#include <cstdio>
#include <memory>

#include "OrvaneUI/LateViews/LateViewContract.h"
#include "OrvaneUI/LateViews/LateViewModule.h"
#include "Platform/Runtime/ModuleLoadError.h"

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <module folder>\n", argv[0]);
        return 2;
    }
    using namespace orvane::ui;
    setLateViewModuleFolder(QString::fromLocal8Bit(argv[1]));
    try {
        webViewModule().entry<WebViewEntry>();
        const std::unique_ptr<VideoBackend> player(videoModule().entry<VideoEntry>().create(nullptr));
        if (!player || !player->widget()) {
            std::fprintf(stderr, "the video module made no player\n");
            return 1;
        }
        const std::unique_ptr<GPUViewBackend> gpu(gpuViewModule().entry<GPUViewEntry>().create(nullptr, {}));
        if (!gpu || !gpu->widget()) {
            std::fprintf(stderr, "the GPU view module made no view\n");
            return 1;
        }
    } catch (const nuvlo::platform::ModuleLoadError& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}
