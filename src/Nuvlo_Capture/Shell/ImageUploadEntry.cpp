#include "Nuvlo_Capture/Shell/ImageUploadEntry.h"

#include <QImageReader>

#include <algorithm>

namespace nuvlo::capture {

platform::DesktopEntry imageUploadEntry(const std::string& applicationID, const std::string& name, const std::string& program) {
    platform::DesktopEntry entry{applicationID + ".upload", name, program, {}};
    entry.arguments = {"--upload"};
    entry.opens = platform::DesktopEntry::Opens::files;
    entry.noDisplay = true;
    for (const QByteArray& type : QImageReader::supportedMimeTypes()) {
        if (type.startsWith("image/")) entry.fileTypes.push_back(type.toStdString());
    }
    std::sort(entry.fileTypes.begin(), entry.fileTypes.end());
    return entry;
}

}  // namespace nuvlo::capture
